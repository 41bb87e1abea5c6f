/*
 * Builds the server's configuration from defaults, a JSON settings file, the environment (for the
 * assistant) and the command line. `read_invocation` first looks through the arguments for the
 * settings file and the data folder, applies the file, and then goes through the arguments again
 * so that flags win over the file. Paths left empty are worked out from the data folder when they
 * are asked for, so they follow its final value. An unreadable value ends the reading with a
 * message for the operator.
 */
#include "server/main/config.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "json/read.hpp"

namespace server_main {
namespace {

// The attachments' bucket, instead of the blob folder.
struct BucketSection {
    std::string endpoint;
    std::string bucket;
    // When it is left out, `read_bucket` fills in us-east-1.
    std::optional<std::string> region;
    std::string accessKeyId;
    // The path of a file that holds the secret, so the settings file itself does not contain it.
    std::string secretAccessKeyFile;

    // Ties each JSON key to its member. Leaving out one of the required keys makes the whole
    // settings file invalid, not just this section.
    static constexpr auto json_form = json::record<BucketSection>(
        "BucketSection", json::required("endpoint", &BucketSection::endpoint),
        json::required("bucket", &BucketSection::bucket), json::optional("region", &BucketSection::region),
        json::required("accessKeyId", &BucketSection::accessKeyId),
        json::required("secretAccessKeyFile", &BucketSection::secretAccessKeyFile));
};

// The settings file: every key optional.
struct ConfigFile {
    // An empty optional means that the key was not in the file, and the value already in Config
    // then stays.
    std::optional<std::string> listen;
    std::optional<std::string> data;
    std::optional<std::string> database;
    std::optional<std::string> keyFile;
    // This and the other whole numbers are taken over by `apply_file` only when they are above
    // zero.
    std::optional<std::int64_t> threads;
    std::optional<std::int64_t> databaseConnections;
    std::optional<std::int64_t> tombstoneDays;
    std::optional<server_ai::AiSection> ai;
    std::optional<std::int64_t> attachmentQuotaMiB;
    // Kept as raw JSON and passed on to Config as it is; its contents are not checked here.
    json::Value integrations;
    std::optional<std::string> blobs;
    std::optional<BucketSection> s3;
    std::optional<std::string> tlsCert;
    std::optional<std::string> tlsKey;

    // A member added above is filled from the file only once it is listed here too.
    static constexpr auto json_form = json::record<ConfigFile>(
        "ConfigFile", json::optional("listen", &ConfigFile::listen), json::optional("data", &ConfigFile::data),
        json::optional("database", &ConfigFile::database), json::optional("keyFile", &ConfigFile::keyFile),
        json::optional("threads", &ConfigFile::threads),
        json::optional("databaseConnections", &ConfigFile::databaseConnections),
        json::optional("tombstoneDays", &ConfigFile::tombstoneDays), json::optional("ai", &ConfigFile::ai),
        json::optional("attachmentQuotaMiB", &ConfigFile::attachmentQuotaMiB),
        json::optional("integrations", &ConfigFile::integrations), json::optional("blobs", &ConfigFile::blobs),
        json::optional("s3", &ConfigFile::s3), json::optional("tlsCert", &ConfigFile::tlsCert),
        json::optional("tlsKey", &ConfigFile::tlsKey));
};

// Reads a whole number of at least `low` from a flag's text. `out` is written on success only, and
// each kind of bad input ends in the same message.
std::expected<void, std::string> apply_number(std::string_view flag, std::string_view text, std::int64_t low,
                                              std::int64_t& out)
{
    try {
        std::size_t used = 0;
        // stoll throws for a text without a number and for one too large for the type, and the
        // handler below catches both.
        std::int64_t value = std::stoll(std::string(text), &used);
        // stoll stops at the first character that does not fit: "8x" gives 8 with `used` at 1,
        // while the text has 2 characters, so it is refused.
        if (used != text.size() || value < low)
            throw std::invalid_argument("range");
        out = value;
        return {};
    } catch (const std::exception&) {
        return std::unexpected(std::string(flag) + " needs a whole number of at least " + std::to_string(low));
    }
}

// Called with or without a settings file, because the environment alone can set up the assistant;
// an empty section stands for a file that has none.
std::expected<void, std::string> apply_ai(const std::optional<server_ai::AiSection>& section, Config& config)
{
    auto ai = server_ai::read_ai_settings(section, server_ai::process_environment());
    if (!ai)
        return std::unexpected(ai.error());
    config.ai = std::move(*ai);
    return {};
}

// The secret is read from its file once, at the start; a line break after it is not part of it.
std::expected<s3_client::BucketSettings, std::string> read_bucket(const BucketSection& section)
{
    if (!section.endpoint.starts_with("http://") && !section.endpoint.starts_with("https://"))
        return std::unexpected("\"s3\".\"endpoint\" must be an http:// or https:// URL");
    // The cast matters: isalnum is undefined for a negative value, which a char outside ASCII can
    // have.
    const auto safe = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; };
    if (section.bucket.empty() || !std::ranges::all_of(section.bucket, safe))
        return std::unexpected("\"s3\".\"bucket\" must be a bucket name (letters, digits, '-' and '.')");
    std::ifstream in(section.secretAccessKeyFile);
    if (!in)
        return std::unexpected("cannot read the secret access key file " + section.secretAccessKeyFile);
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A loop, as the file may end in "\r\n" or in several line breaks. Spaces are kept as part of
    // the secret.
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r'))
        secret.pop_back();
    // Tested after the line breaks are gone, so a file holding nothing but a line break counts as
    // empty.
    if (secret.empty() || section.accessKeyId.empty())
        return std::unexpected("\"s3\" needs an access key id and a secret access key");
    return s3_client::BucketSettings{section.endpoint, section.bucket, section.region.value_or("us-east-1"),
                                     section.accessKeyId, std::move(secret)};
}

// Lays the settings file's values over what `config` holds. Only keys found in the file change
// something, apart from the integrations and the assistant's settings, which are set on each
// successful pass.
std::expected<void, std::string> apply_file(const std::filesystem::path& path, Config& config, bool required)
{
    std::ifstream in(path);
    if (!in) {
        // A file the operator named has to be readable, while the default one may be missing: the
        // server then runs on defaults, flags and the environment.
        if (required)
            return std::unexpected("cannot read the settings file " + path.string());
        return apply_ai(std::nullopt, config);
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto file = json::read_text<ConfigFile>(text);
    if (!file)
        return std::unexpected("the settings file " + path.string() + " is not valid: " + file.error());
    if (file->listen)
        config.listen = *file->listen;
    if (file->data)
        config.data = *file->data;
    if (file->database)
        config.database = *file->database;
    if (file->keyFile)
        config.key_file = *file->keyFile;
    if (file->blobs)
        config.blobs = *file->blobs;
    // A fault in the bucket's section, such as an unreadable secret file, makes the whole settings
    // file fail, so the server does not fall back to the blob folder unnoticed.
    if (file->s3) {
        auto bucket = read_bucket(*file->s3);
        if (!bucket)
            return std::unexpected("the settings file " + path.string() + " is not valid: " + bucket.error());
        config.s3 = std::move(*bucket);
    }
    // Zero or a negative number in the file is passed over and the earlier value stays, whereas
    // the same number given as a flag is an error.
    if (file->threads && *file->threads > 0)
        config.threads = static_cast<unsigned>(*file->threads);
    if (file->databaseConnections && *file->databaseConnections > 0)
        config.database_connections = static_cast<unsigned>(*file->databaseConnections);
    if (file->tombstoneDays && *file->tombstoneDays > 0)
        config.tombstone_days = *file->tombstoneDays;
    if (file->tlsCert)
        config.tls_cert = *file->tlsCert;
    if (file->tlsKey)
        config.tls_key = *file->tlsKey;
    if (file->attachmentQuotaMiB && *file->attachmentQuotaMiB > 0)
        config.attachment_quota_mib = *file->attachmentQuotaMiB;
    // Taken over without a test: when the key is absent, this is the empty JSON value that
    // ConfigFile starts with.
    config.integrations = file->integrations;
    return apply_ai(file->ai, config);
}

}  // namespace

// Either a SQLite path or a PostgreSQL URL. With no database set and the data folder at
// /srv/zintra, this is /srv/zintra/zintra-server.sqlite3.
std::string Config::database_location() const
{
    return database.empty() ? (data / "zintra-server.sqlite3").string() : database;
}

// Worked out on each call, so a data folder changed by a later flag moves the default key file
// with it.
std::filesystem::path Config::key_path() const { return key_file.empty() ? data / "server.key" : key_file; }

// The same rule for the attachments: a folder set on its own wins, otherwise it lies in the data
// folder.
std::filesystem::path Config::blobs_path() const { return blobs.empty() ? data / "blobs" : blobs; }

// The defaults written here are plain text, so a default changed in the code has to be changed
// here by hand as well.
std::string help_text()
{
    return "usage: zintra-server [serve] [settings]\n"
           "       zintra-server admin COMMAND [settings]   (zintra-server admin --help lists them)\n"
           "\n"
           "Serves Zintra's backend: accounts, the synced workspace and its realtime channel.\n"
           "Each setting is a flag, or a key of the settings file (JSON):\n"
           "\n"
           "  --config FILE          the settings file (default: DATA/zintra-server.json when present)\n"
           "  --listen HOST:PORT     \"listen\": the address to serve on (default 127.0.0.1:8787)\n"
           "  --data DIR             \"data\": the server's folder (default ./zintra-server-data)\n"
           "  --database URL         \"database\": postgresql://... for PostgreSQL, or a SQLite file\n"
           "                         (default DATA/zintra-server.sqlite3)\n"
           "  --key-file FILE        \"keyFile\": the master key that seals records at rest, made on the\n"
           "                         first start; keep it outside database backups (default DATA/server.key)\n"
           "  --blobs DIR            \"blobs\": the attachments' files; processes sharing a database share\n"
           "                         it, on a shared file system (default DATA/blobs)\n"
           "  \"s3\"                   the attachments' files in a bucket of an S3-compatible store instead:\n"
           "                         {\"endpoint\" (\"https://s3.eu-central-1.amazonaws.com\"), \"bucket\",\n"
           "                         \"region\" (default us-east-1), \"accessKeyId\", \"secretAccessKeyFile\"}\n"
           "  --threads N            \"threads\": request threads (default 4)\n"
           "  --database-connections N  \"databaseConnections\": PostgreSQL connections kept open\n"
           "                         (default 8; SQLite has one)\n"
           "  --tombstone-days N     \"tombstoneDays\": how long deletions are kept for sync (default 90)\n"
           "  \"ai\"                   the assistant's OpenAI-compatible provider (none: the assistant\n"
           "                         says it is not set up): {\"baseUrl\", \"apiKeyFile\", \"models\":\n"
           "                         [{\"id\", \"upstream\", \"name\", \"contextLength\", \"tools\"}],\n"
           "                         \"defaultModel\", \"maxConcurrentUpstream\", \"monthlyTokenBudget\",\n"
           "                         \"oneShotsPerMinute\" (default 30, 0: no cap), \"keepAliveMs\" (default\n"
           "                         15000), \"transcription\": {\"baseUrl\", \"model\"}, \"speech\":\n"
           "                         {\"baseUrl\", \"model\", \"voice\"} (voice: with transcription, a\n"
           "                         cascade of the three), \"realtime\": {\"baseUrl\", \"model\"},\n"
           "                         \"monthlyVoiceSeconds\" (0: no cap)}; the environment's\n"
           "                         ZINTRA_AI_BASE_URL, ZINTRA_AI_API_KEY (or _FILE), ZINTRA_AI_MODEL,\n"
           "                         ZINTRA_AI_TRANSCRIPTION_BASE_URL, ZINTRA_AI_SPEECH_BASE_URL (_MODEL,\n"
           "                         _VOICE), ZINTRA_AI_REALTIME_BASE_URL (_MODEL),\n"
           "                         ZINTRA_AI_MONTHLY_TOKEN_BUDGET, ZINTRA_AI_MONTHLY_VOICE_SECONDS,\n"
           "                         ZINTRA_AI_ONE_SHOTS_PER_MINUTE, ZINTRA_AI_KEEP_ALIVE_MS win\n"
           "  \"attachmentQuotaMiB\"   each user's room for attachments, in MiB (default 1024)\n"
           "  \"integrations\"         {\"publicUrl\" (where browsers reach this server, for the sign-ins'\n"
           "                         return), \"oauth\": {provider: {\"clientId\", \"clientSecretFile\",\n"
           "                         \"authorizeUrl\", \"tokenUrl\", \"scopes\"}}, \"plainImapHosts\": [host]};\n"
           "                         without a client a service that signs in through its own page is\n"
           "                         listed as not available; mail is read over TLS and only from\n"
           "                         public addresses, except from the plainImapHosts (a mail bridge\n"
           "                         on this machine)\n"
           "  --tls-cert FILE        \"tlsCert\": serve HTTPS and WSS with this PEM certificate chain\n"
           "                         (default: plain HTTP, for 127.0.0.1 or behind a reverse proxy)\n"
           "  --tls-key FILE         \"tlsKey\": the PEM private key of --tls-cert\n"
           "  --strict-client        answer 400 to a request that breaks the client protocol (its\n"
           "                         headers), which is otherwise only logged; for tests\n"
           "  --help                 this text\n";
}

// Turns the arguments into a configuration and the wish for help. The order gives the precedence:
// defaults, then the settings file, then flags; of a flag given twice, the later one wins.
std::expected<Invocation, std::string> read_invocation(std::span<char* const> arguments)
{
    Invocation invocation;
    std::optional<std::filesystem::path> config_file;
    // The word `serve` is optional and is stepped over only as the first argument; anywhere else
    // it is refused unless it stands as a value.
    std::size_t first = !arguments.empty() && std::string_view(arguments[0]) == "serve" ? 1 : 0;
    // The data folder and settings file come first, as the file's values lie under the flags.
    for (std::size_t i = first; i + 1 < arguments.size(); ++i) {
        // This pass looks for two flags and ignores the rest, and errors are left to the second
        // pass. The loop ends one short of the last argument, so a value is there to read.
        std::string_view flag = arguments[i];
        if (flag == "--config")
            config_file = arguments[i + 1];
        if (flag == "--data")
            invocation.config.data = arguments[i + 1];
    }
    // The default file is looked for in the folder given by `--data`, or in the default folder. A
    // "data" key inside the file comes too late to change where the file itself is sought. Only a
    // file named by `--config` has to exist.
    if (auto applied = apply_file(config_file.value_or(invocation.config.data / "zintra-server.json"),
                                  invocation.config, config_file.has_value());
        !applied)
        return std::unexpected(applied.error());
    // The second pass reads `--data` again, which is needed because the file may have put its own
    // folder over the one from the first pass.
    for (std::size_t i = first; i < arguments.size(); ++i) {
        std::string_view flag = arguments[i];
        if (flag == "--help" || flag == "-h") {
            // Reading goes on after this, so a wrong setting later in the line is still reported
            // instead of the help.
            invocation.help = true;
            continue;
        }
        // Like `--help`, it takes no value, so it is handled before the test for a following
        // argument; as the last argument it would otherwise be refused.
        if (flag == "--strict-client") {
            invocation.config.strict_client = true;
            continue;
        }
        // Reached for an unknown last argument as well as for a known flag without its value,
        // which is why the message names both.
        if (i + 1 >= arguments.size())
            return std::unexpected("unknown setting or missing value: " + std::string(flag));
        // The increment steps over the value, so that it is not read as a flag in the next round.
        std::string_view value = arguments[++i];
        std::int64_t number = 0;
        // Nothing to do: the file was applied after the first pass. The branch is here so that the
        // flag is not refused as unknown.
        if (flag == "--config") {
        } else if (flag == "--listen") {
            invocation.config.listen = value;
        } else if (flag == "--data") {
            invocation.config.data = value;
        } else if (flag == "--database") {
            invocation.config.database = value;
        } else if (flag == "--key-file") {
            invocation.config.key_file = value;
        } else if (flag == "--blobs") {
            invocation.config.blobs = value;
        } else if (flag == "--tls-cert") {
            invocation.config.tls_cert = value;
        } else if (flag == "--tls-key") {
            invocation.config.tls_key = value;
        } else if (flag == "--threads") {
            // Read through `number`, because apply_number writes a 64-bit value and the setting is
            // an unsigned. Zero is refused, as the server needs at least one request thread.
            if (auto read = apply_number(flag, value, 1, number); !read)
                return std::unexpected(read.error());
            invocation.config.threads = static_cast<unsigned>(number);
        } else if (flag == "--database-connections") {
            if (auto read = apply_number(flag, value, 1, number); !read)
                return std::unexpected(read.error());
            invocation.config.database_connections = static_cast<unsigned>(number);
        } else if (flag == "--tombstone-days") {
            // At least 1 day: `--tombstone-days 0` is an error.
            if (auto read = apply_number(flag, value, 1, number); !read)
                return std::unexpected(read.error());
            invocation.config.tombstone_days = number;
        } else {
            return std::unexpected("unknown setting: " + std::string(flag));
        }
    }
    // Checked once the file and the flags are both in, so the certificate may come from one and
    // the key from the other. The test is true when exactly one of the two is empty; with both
    // empty the server uses plain HTTP.
    if (invocation.config.tls_cert.empty() != invocation.config.tls_key.empty())
        return std::unexpected("--tls-cert and --tls-key go together");
    return invocation;
}

}  // namespace server_main
