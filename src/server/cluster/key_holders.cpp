/*
 * Makes the other running processes read the key files again and waits until their key
 * fingerprints match this one's. spread() sends "reload" over the bus; received() in another
 * process reloads and answers "held" with its node and fingerprint, and received() here stores
 * that in held_ and wakes spread(). mutex_ guards held_, because answers arrive on the bus's
 * thread. prepare() has to run before the bus starts, or no answer is heard.
 */
#include "server/cluster/key_holders.hpp"

#include <cstdio>

#include "result/try.hpp"
#include "json/value.hpp"

namespace server_cluster {
namespace {

constexpr std::string_view channel = "zintra_keys";

// How often the question is asked again, for the processes that started meanwhile.
constexpr auto asked_again = std::chrono::seconds(1);

}  // namespace

KeyHolders::KeyHolders(server_store::Database& database, server_store::Vault& vault, std::filesystem::path key_file,
                       Bus& bus)
    : database_(database)
    , vault_(vault)
    , key_file_(std::move(key_file))
    , bus_(bus)
{
}

void KeyHolders::prepare()
{
    bus_.on(std::string(channel), [this](const std::string& text) { received(text); });
}

void KeyHolders::received(const std::string& text)
{
    json::Value message = json::Value::parse(text, nullptr, false);
    if (!message.is_object())
        return;
    const std::string op = message.value("op", "");
    if (op == "reload") {
        if (auto reloaded = vault_.reload(key_file_); !reloaded)
            std::fprintf(stderr, "zintra-server: cannot read the rotated key: %s\n", reloaded.error().c_str());
        // Sent even when the reload failed: the asker goes by the fingerprint, not by the fact of
        // an answer.
        json::Value held = {{"op", "held"}, {"node", bus_.node()}, {"keys", vault_.fingerprint()}};
        if (auto sent = bus_.send(channel, held.dump()); !sent)
            std::fprintf(stderr, "zintra-server: cannot say which key this process holds: %s\n", sent.error().c_str());
    } else if (op == "held") {
        std::lock_guard lock(mutex_);
        held_[message.value("node", "")] = message.value("keys", "");
        answered_.notify_all();
    }
}

std::expected<std::set<std::string>, std::string> KeyHolders::running_processes()
{
    const std::string prefix = Bus::session_name("");
    // DISTINCT, since a process has two sessions of the same name, one listening and one sending.
    // This process is left out below because it does not hear its own question and would not
    // answer.
    auto rows = TRY(database_.read<server_store::Rows>([&](server_store::Connection& connection) {
        return connection.query("SELECT DISTINCT application_name FROM pg_stat_activity"
                                " WHERE datname = current_database() AND starts_with(application_name, ?1)",
                                {prefix});
    }));
    std::set<std::string> nodes;
    for (const auto& row : rows)
        if (std::string node = row.text(0).substr(prefix.size()); node != bus_.node())
            nodes.insert(std::move(node));
    return nodes;
}

std::expected<void, std::string> KeyHolders::spread(std::chrono::milliseconds limit)
{
    TRY(vault_.reload(key_file_));
    const std::string mine = vault_.fingerprint();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        TRY(bus_.send(channel, json::Value{{"op", "reload"}}.dump()));
        const std::set<std::string> running = TRY(running_processes());
        std::unique_lock lock(mutex_);
        // Behind means silent so far, or last heard with other keys. With three processes running,
        // one matching, one on the old key and one silent, the count is 2. Answers from processes
        // no longer running are not looked at.
        auto behind = [&] {
            std::size_t count = 0;
            for (const std::string& node : running)
                if (auto said = held_.find(node); said == held_.end() || said->second != mine)
                    ++count;
            return count;
        };
        // Ends at the deadline or after a second, whichever is earlier: a limit of 2500 ms gives
        // waits of about 1000, 1000 and 500 ms. With no other process running the count is 0 and
        // it returns at once.
        answered_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + asked_again),
                             [&] { return behind() == 0; });
        const std::size_t left = behind();
        if (left == 0)
            return {};
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(std::to_string(left) + " of the " + std::to_string(running.size()) +
                                   " other server processes do not hold the new key; give each the same " +
                                   key_file_.filename().string() + " and " +
                                   server_store::Vault::previous_key_path(key_file_).filename().string());
    }
}

}  // namespace server_cluster
