#include "local_store/connection_pool.hpp"

#include "result/try.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

namespace local_store {
namespace {

std::optional<FileIdentity> identity_of(const std::string& file)
{
    struct stat status { };
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept
{
    if (this != &other) {
        give_back();
        pool_ = std::move(other.pool_);
        file_ = std::move(other.file_);
        identity_ = other.identity_;
        connection_ = std::move(other.connection_);
    }
    return *this;
}

PooledConnection::~PooledConnection() { give_back(); }

void PooledConnection::give_back()
{
    if (!pool_ || !connection_.handle())
        return;
    // A transaction left open would hold its locks, and its writes, into the next run.
    if (!connection_.in_transaction())
        pool_->keep(file_, identity_, std::move(connection_));
    pool_.reset();
}

std::expected<PooledConnection, std::string> ConnectionPool::take(const std::filesystem::path& path, const Opener& open)
{
    const std::string file = path.string();
    const auto now = identity_of(file);
    {
        std::lock_guard lock(mutex_);
        if (auto found = idle_.find(file); found != idle_.end()) {
            auto& idle = found->second;
            // Connections to a file since replaced would write where nobody reads.
            std::erase_if(idle, [&](const Idle& each) { return each.owner == ::getpid() && each.identity != now; });
            auto mine = std::ranges::find(idle, ::getpid(), &Idle::owner);
            if (mine != idle.end()) {
                auto connection = std::move(mine->connection);
                const auto identity = mine->identity;
                idle.erase(mine);
                return PooledConnection(shared_from_this(), file, identity, std::move(connection));
            }
        }
    }
    auto connection = TRY(open());
    connection.hand_off_checkpoints(checkpoints_);
    // Named after the open, so that a file the open created has its identity.
    const auto opened = identity_of(file);
    if (!opened)
        return std::unexpected("The store file " + file + " went missing while it was opened");
    return PooledConnection(shared_from_this(), file, *opened, std::move(connection));
}

std::expected<std::shared_ptr<SharedWriter>, std::string> ConnectionPool::writer(const std::filesystem::path& path,
                                                                                 const Opener& open)
{
    const std::string file = path.string();
    // A forked child has a writer of its own, and leaves its parent's open.
    const std::string key = file + '\n' + std::to_string(::getpid());
    const auto now = identity_of(file);
    {
        std::lock_guard lock(mutex_);
        auto found = writers_.find(key);
        if (found != writers_.end() && found->second.identity == now)
            return found->second.writer;
    }
    // Opened outside the pool's lock: the open may wait for other processes.
    auto connection = TRY(open());
    // Each turn is a savepoint, whose journal of the pages it changes would
    // otherwise spill into a temporary file once it passes 64 KiB.
    TRY(connection.execute("PRAGMA temp_store = MEMORY"));
    connection.hand_off_checkpoints(checkpoints_);
    const auto opened = identity_of(file);
    if (!opened)
        return std::unexpected("The store file " + file + " went missing while it was opened");
    auto log = TRY(sqlite::LogSync::open(connection));
    auto fresh = std::make_shared<SharedWriter>(std::move(connection), std::move(log));
    std::lock_guard lock(mutex_);
    auto& slot = writers_[key];
    // Another run may have opened one meanwhile: every run of the file must share one.
    if (slot.writer && slot.identity == *opened)
        return slot.writer;
    slot = {*opened, std::move(fresh)};
    return slot.writer;
}

std::size_t ConnectionPool::idle(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    auto found = idle_.find(file.string());
    return found == idle_.end() ? 0 : found->second.size();
}

void ConnectionPool::keep(const std::string& file, FileIdentity identity, sqlite::Connection connection)
{
    std::lock_guard lock(mutex_);
    auto& idle = idle_[file];
    if (idle.size() < kept_per_file)
        idle.push_back({identity, ::getpid(), std::move(connection)});
}

}  // namespace local_store
