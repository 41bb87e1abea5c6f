#pragma once
// zintra-server's settings: defaults, then the file (`--config FILE`, else
// zintra-server.json in the data folder when there is one), then the flags.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "s3_client/bucket.hpp"
#include "server/ai/settings.hpp"
#include "json/value.hpp"

namespace server_main {

struct Config {
    std::string listen = "127.0.0.1:8787";
    std::filesystem::path data = "zintra-server-data";
    std::string database;  // empty: SQLite in the data folder
    std::filesystem::path key_file;  // empty: server.key in the data folder
    // Where attachments' files live; empty: blobs in the data folder. Processes on one
    // database share it (a shared file system's path).
    std::filesystem::path blobs;
    // The file's "s3" section: attachments' files in a bucket instead of the folder.
    std::optional<s3_client::BucketSettings> s3;
    unsigned threads = 4;
    // PostgreSQL connections in the pool (SQLite has one).
    unsigned database_connections = 8;
    std::int64_t tombstone_days = 90;
    // Both set: the server speaks HTTPS and WSS itself (PEM files).
    std::filesystem::path tls_cert;
    std::filesystem::path tls_key;
    bool strict_client = false;  // a request that breaks the client protocol is answered 400, not only logged
    // Not a setting of the file or the flags: the benchmarks lift it, to measure the
    // server rather than the limit.
    std::size_t workspace_requests_per_six_seconds = 300;
    server_ai::AiSettings ai;  // the file's "ai" section under the environment's ZINTRA_AI_...
    std::int64_t attachment_quota_mib = 1024;
    // How long a live-editing room outlives its last member.
    std::chrono::milliseconds collab_linger = std::chrono::minutes(2);
    // How often the automations' time triggers are looked at (tests shorten it).
    std::chrono::milliseconds automation_scan_interval = std::chrono::seconds(30);
    // The shortest period of an automation's time trigger (tests shorten it).
    std::chrono::milliseconds automation_shortest_interval = std::chrono::minutes(1);
    // How long a note rests unchanged before an automation waiting for its updates runs.
    std::chrono::milliseconds automation_note_settle = std::chrono::seconds(60);
    // The file's "integrations" section, read when the server starts.
    json::Value integrations;

    std::string database_location() const;
    std::filesystem::path key_path() const;
    std::filesystem::path blobs_path() const;
    bool serves_tls() const { return !tls_cert.empty(); }
};

// Every setting with its flag, default and file key, for --help.
std::string help_text();

struct Invocation {
    bool help = false;
    Config config;
};

// The arguments after the program's name ("serve" may come first).
std::expected<Invocation, std::string> read_invocation(std::span<char* const> arguments);

}  // namespace server_main
