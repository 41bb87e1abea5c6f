#include "platform/single_instance/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto answer_timeout = 5s;
constexpr std::string_view accepted_reply = "ok\n";

std::string system_error(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~Descriptor() { reset(); }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::expected<sockaddr_un, std::string> socket_address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return std::unexpected("the instance socket path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits until the descriptor is readable (or writable); false on time-out or error.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Reads up to the first line break; none when the peer is too slow, too long-winded
// or goes away first.
std::optional<std::string> read_line(int fd, std::size_t limit, std::chrono::steady_clock::time_point deadline)
{
    std::string line;
    char buffer[4096];
    while (line.find('\n') == std::string::npos) {
        if (line.size() > limit || !wait_for(fd, POLLIN, deadline))
            return std::nullopt;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    line.resize(line.find('\n'));
    return line;
}

bool send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool peer_is_same_user(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// The first process to hold this lock is the running instance, for as long as it lives.
std::expected<std::optional<Descriptor>, std::string> try_lock(const std::string& path)
{
    Descriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock)
        return std::unexpected(system_error("could not open the instance lock " + path));
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
        return std::optional<Descriptor>(std::move(lock));
    if (errno == EWOULDBLOCK)
        return std::optional<Descriptor>();
    return std::unexpected(system_error("could not lock " + path));
}

std::expected<Descriptor, std::string> listen_on(const std::string& path)
{
    auto address = socket_address(path);
    if (!address)
        return std::unexpected(address.error());
    ::unlink(path.c_str());  // left behind by an instance that crashed
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener)
        return std::unexpected(system_error("could not create the instance socket"));
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::unexpected(system_error("could not bind the instance socket " + path));
    ::chmod(path.c_str(), 0600);
    if (::listen(listener.get(), 8) != 0)
        return std::unexpected(system_error("could not listen on " + path));
    return listener;
}

// One attempt at handing this launch to the holder of the lock. Not taken (rather than
// an error) when nobody listens yet or any more, or the holder says no or goes away
// before it answers: the caller tries again while the lock changes hands.
std::expected<bool, std::string> hand_over(const std::string& path, const Handover& self)
{
    auto address = socket_address(path);
    if (!address)
        return std::unexpected(address.error());
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection)
        return std::unexpected(system_error("could not create a socket"));
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return false;
    if (!send_all(connection.get(), encode_handover(self)))
        return false;
    auto reply = read_line(connection.get(), 16, std::chrono::steady_clock::now() + answer_timeout);
    return reply && *reply + "\n" == accepted_reply;
}

}  // namespace

struct PrimaryInstance::Parts {
    Descriptor lock;
    Descriptor listener;
    Descriptor wake_read;
    Descriptor wake_write;
    std::string socket_path;
    HandoverHandler on_handover;
    std::thread thread;

    void serve(int connection)
    {
        if (!peer_is_same_user(connection))
            return;
        auto deadline = std::chrono::steady_clock::now() + answer_timeout;
        auto line = read_line(connection, max_handover_bytes, deadline);
        if (!line)
            return;
        auto handover = decode_handover(*line);
        if (!handover) {
            std::fprintf(stderr, "Warning: ignored a malformed hand-over from a second launch: %s\n",
                         handover.error().c_str());
            return;
        }
        if (on_handover(std::move(*handover)))
            send_all(connection, accepted_reply);
    }

    void listen_loop()
    {
        for (;;) {
            pollfd entries[2] = {{listener.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (entries[1].revents != 0)
                return;
            if ((entries[0].revents & POLLIN) == 0)
                continue;
            Descriptor connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection)
                serve(connection.get());
        }
    }

    void stop()
    {
        if (thread.joinable()) {
            char byte = 0;
            (void)::write(wake_write.get(), &byte, 1);
            thread.join();
        }
        if (listener)
            ::unlink(socket_path.c_str());
        listener.reset();
        lock.reset();
    }
};

PrimaryInstance::PrimaryInstance(std::unique_ptr<Parts> parts)
    : parts_(std::move(parts))
{
}
PrimaryInstance::~PrimaryInstance() { release(); }
void PrimaryInstance::release() { parts_->stop(); }

std::expected<InstanceRole, std::string> claim_single_instance(const std::string& folder, const Handover& self,
                                                               HandoverHandler on_handover)
{
    std::string socket_path = folder + "/instance.sock";
    // The holder may have the lock a moment before it listens, or be ending.
    auto deadline = std::chrono::steady_clock::now() + answer_timeout;
    std::optional<Descriptor> lock;
    for (;;) {
        auto tried = try_lock(folder + "/instance.lock");
        if (!tried)
            return std::unexpected(tried.error());
        if (*tried) {
            lock = std::move(*tried);
            break;
        }
        auto taken = hand_over(socket_path, self);
        if (!taken)
            return std::unexpected(taken.error());
        if (*taken)
            return HandedOver{};
        if (std::chrono::steady_clock::now() > deadline)
            return std::unexpected("the running instance did not take the hand-over on " + socket_path);
        std::this_thread::sleep_for(50ms);
    }

    auto parts = std::make_unique<PrimaryInstance::Parts>();
    parts->lock = std::move(*lock);
    auto listener = listen_on(socket_path);
    if (!listener)
        return std::unexpected(listener.error());
    parts->listener = std::move(*listener);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        return std::unexpected(system_error("could not create a pipe"));
    parts->wake_read = Descriptor(wake[0]);
    parts->wake_write = Descriptor(wake[1]);
    parts->socket_path = socket_path;
    parts->on_handover = std::move(on_handover);
    parts->thread = std::thread([raw = parts.get()] { raw->listen_loop(); });
    return InstanceRole(std::make_unique<PrimaryInstance>(std::move(parts)));
}

namespace {

std::expected<void, std::string> ensure_private_folder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(system_error("could not create " + path));
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0)
        return std::unexpected(system_error("could not inspect " + path));
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(path + " is not a folder");
    if (info.st_uid != ::geteuid())
        return std::unexpected(path + " belongs to another user");
    if ((info.st_mode & 0077) != 0)
        return std::unexpected(path + " is open to other users");
    return {};
}

}  // namespace

std::expected<std::string, std::string> instance_folder(const std::string& identifier)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? runtime : fmt::format("/tmp/{}-{}", identifier, ::geteuid());
    if (!(runtime && *runtime)) {
        if (auto made = ensure_private_folder(base); !made)
            return std::unexpected(made.error());
        return base;
    }
    std::string folder = base + "/" + identifier;
    if (auto made = ensure_private_folder(folder); !made)
        return std::unexpected(made.error());
    return folder;
}

}  // namespace platform
