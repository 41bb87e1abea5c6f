// The peak memory of a 25 MiB attachment going up and coming down through the
// attachment commands, against the least that any form of the exchange holds:
// the content's Base64 text once (the upload's argument as the page hands it
// over, the download's reply as it goes back). Each phase runs in a child
// process of its own, whose peak resident size the kernel reports; a fake
// backend in a process of its own serves them, so its copy is not counted.
// The content is checked to come back intact (SHA-256 compared).
//
//   bench_attachments            three runs of each phase, the lowest peak counts
//   bench_attachments --short    one run
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "attachments/commands.hpp"
#include "backend_auth/backend.hpp"
#include "base64/base64.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "http/client.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "json/value.hpp"

namespace {

// Measures how much memory the attachment commands take by forking one child per phase and reading
// that child's peak resident size when it is reaped. The parent starts a backend process, then
// run_once goes through five phases: the program alone, the upload text held once, a real upload,
// the reply text held once, and a real download. The upload passes its attachment id and digest
// back as text through a pipe, and the download needs both, so the order of those two is fixed.
// Main keeps the lowest peak of each phase and prints each command's growth over the idle program
// relative to its baseline.
constexpr std::size_t content_size = 25 * 1024 * 1024;
// A multiple of three lets pieces be encoded separately and joined with no padding in the middle:
// 49,152 bytes become 65,536 characters. The content makes 533 full chunks and a last one of
// 16,384 bytes, which alone ends in padding.
constexpr std::size_t chunk = 3 * 16 * 1024;  // whole Base64 groups

using Digest = std::array<unsigned char, crypto_hash_sha256_BYTES>;

// Two digits per byte, leading zeros kept, so a digest is 64 characters and can cross a pipe and
// be compared as text.
std::string hex(const Digest& digest)
{
    std::string text;
    for (unsigned char byte : digest)
        text += fmt::format("{:02x}", byte);
    return text;
}

// The fake backend as its own process; it stops when our end of its input closes.
struct ServerProcess {
    pid_t pid = -1;
    int input = -1;
    std::string base_url;

    // Returns only once the backend has written its address to its standard output, so the phases
    // can connect straight away.
    explicit ServerProcess(const char* path)
    {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0)
            throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            dup2(to_child[0], STDIN_FILENO);
            dup2(from_child[1], STDOUT_FILENO);
            // The child must not keep the write end of its own input, or it would never see end of
            // file when the parent closes its end.
            close(to_child[1]);
            close(from_child[0]);
            execl(path, path, "--account", "bench@example.com", "bench-password-123", static_cast<char*>(nullptr));
            // Reached only if execl failed. The exit closes the pipe, so the parent's read returns
            // nothing and the constructor throws.
            _exit(127);
        }
        close(to_child[0]);
        // With this copy still open, the read below would wait forever if the child died without
        // writing.
        close(from_child[1]);
        input = to_child[1];
        char buffer[256] = {};
        auto got = read(from_child[0], buffer, sizeof buffer - 1);
        close(from_child[0]);
        if (got <= 0)
            throw std::runtime_error(fmt::format("the fake backend at {} did not start", path));
        base_url.assign(buffer, static_cast<std::size_t>(got));
        // The line ending has to go because request paths are appended directly to the address.
        while (!base_url.empty() && (base_url.back() == '\n' || base_url.back() == '\r'))
            base_url.pop_back();
    }
    ~ServerProcess()
    {
        // Closing comes before waiting: end of input is what makes the backend stop, so the other
        // order would hang.
        close(input);
        waitpid(pid, nullptr, 0);
    }
};

// One program as the commands see it, signed in on the fake backend.
struct Program {
    // Built anew inside each phase's child, so the libraries, the login and the credentials weigh
    // on every phase alike and drop out when the idle peak is subtracted. The backend has to exist
    // before sign_in, which borrows its HTTP client.
    explicit Program(const std::string& base_url)
    {
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        auto config = backend_auth::default_backend_config();
        config.default_base_url = base_url;
        backend = std::make_shared<backend_auth::Backend>(credentials, backend_auth::BackendHooks{}, config);
        sign_in(*credentials, base_url);
        state.manage(backend);
        // The handle points at a member of this object, so a Program must stay where it was built;
        // a copy would still point at the first one's state.
        app.state = &state;
        commands = attachments::commands();
    }

    // Logs in over HTTP with the account the backend process was started with, then puts the
    // address, tokens and user id into the same credential store that the backend object was
    // given.
    void sign_in(platform::credentials::CredentialStore& credentials, const std::string& base_url)
    {
        http::Request login{http::Method::Post,
                            base_url + "/v1/auth/login",
                            {{"Content-Type", "application/json"}},
                            R"({"email":"bench@example.com","password":"bench-password-123","deviceName":"bench"})"};
        auto reply = backend->shared_client().send(login);
        if (!reply || reply->status != 200)
            throw std::runtime_error("sign-in failed");
        auto session = json::Value::parse(reply->body);
        using namespace local_store;
        (void)write_secret(credentials, backend_base_url_entry, base_url);
        (void)write_secret(credentials, backend_access_token_entry, session["accessToken"].get<std::string>());
        (void)write_secret(credentials, backend_refresh_token_entry, session["refreshToken"].get<std::string>());
        (void)write_secret(credentials, backend_user_id_entry, session["user"]["id"].get<std::string>());
    }

    // Finds the command by name and runs it in this process. A failed or unknown command becomes
    // an exception, which in_child turns into a failed phase with the message as its text.
    platform::Reply invoke(std::string_view name, const json::Value& args)
    {
        for (const auto& entry : commands)
            if (entry.name == name) {
                auto reply = entry.run(command::CallContext{name, args, "main", app});
                if (!reply)
                    throw std::runtime_error(fmt::format("{}: {}", name, reply.error()));
                // Moved out, since a download's reply holds the whole Base64 text and a second
                // copy would show in the peak.
                return std::move(*reply);
            }
        throw std::runtime_error(fmt::format("no command {}", name));
    }

    std::shared_ptr<backend_auth::Backend> backend;
    command::ManagedState state;
    command::AppHandle app;
    std::vector<command::CommandEntry> commands;
};

// The content's Base64, written piece by piece as the page would hand it over,
// with the digest of the bytes.
std::string content_base64(Digest& digest)
{
    // The fixed seed gives every run and every child the same bytes, so the phases compare like
    // with like.
    std::mt19937_64 random(2026);
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    std::string text;
    // Reserving all 34,952,536 characters at once matters for the measurement: a growing string
    // would briefly hold its old and new buffers together and raise the baseline.
    text.reserve(base64::encoded_length(content_size, base64::standard_padded));
    std::string bytes(chunk, '\0');
    for (std::size_t done = 0; done < content_size; done += chunk) {
        bytes.resize(std::min(chunk, content_size - done));
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        text += base64::encode(bytes, base64::standard_padded);
    }
    crypto_hash_sha256_final(&hash, digest.data());
    return text;
}

// Decodes and hashes slice by slice, because this runs inside the download phase and a whole
// decoded copy would add 25 MiB to the peak being measured.
Digest digest_of_base64(std::string_view text)
{
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    std::string bytes;
    // 65,536 characters, the encoded size of one chunk. Being a multiple of four, it never splits
    // a Base64 group, and padding can appear only in the last slice.
    constexpr std::size_t slice = chunk / 3 * 4;
    for (std::size_t at = 0; at < text.size(); at += slice) {
        if (!base64::decode(text.substr(at, slice), base64::standard_padded, bytes))
            throw std::runtime_error("the download is not Base64");
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    Digest digest;
    crypto_hash_sha256_final(&hash, digest.data());
    return digest;
}

// The digest is filled in while the content is generated, so no second pass over the text is
// needed.
json::Value upload_arguments(Digest& digest)
{
    json::Value args = json::Value::object();
    args["fileName"] = "scan.bin";
    args["mime"] = "application/x-scan";
    args["dataBase64"] = content_base64(digest);
    return args;
}

// A phase in a child process: its peak resident size in KiB, and the line it wrote.
struct Measured {
    long peak_kib = 0;
    std::string said;
};

// Runs the phase in a fork and returns its text and peak. A process's peak never falls, so each
// phase needs a process of its own. The child starts from the parent's memory, which is why the
// parent itself never builds the content.
Measured in_child(const std::function<std::string()>& phase)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        int code = 0;
        std::string said;
        try {
            said = phase();
        } catch (const std::exception& error) {
            said = fmt::format("error: {}", error.what());
            code = 1;
        }
        (void)write(out[1], said.data(), said.size());
        // Leaves without running the exit handlers or flushing the output buffers inherited from
        // the parent; the code tells the parent whether the phase threw.
        _exit(code);
    }
    // The parent's write end must be closed, or the loop below would never reach end of file.
    close(out[1]);
    std::string said;
    char buffer[512];
    // Drained before the wait, so a child with a long message cannot block on a full pipe while
    // the parent waits for it to exit.
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage for children would give the
    // largest of all those reaped so far.
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(fmt::format("a phase failed: {}", said));
    return {usage.ru_maxrss, said};
}

struct Peaks {
    // The content peak is the baseline for upload and the reply peak the one for download; idle is
    // subtracted from all four.
    long idle = 0, content = 0, upload = 0, reply = 0, download = 0;
};

Peaks run_once(const std::string& base_url)
{
    Peaks peaks;
    // The program with its libraries and one exchange behind it, and nothing of the file.
    peaks.idle = in_child([&] {
                     Program program(base_url);
                     program.invoke("attachment_list", json::Value::object());
                     return std::string("idle");
                 }).peak_kib;
    // The upload's argument held once, as the page hands it over.
    peaks.content = in_child([&] {
                        Program program(base_url);
                        program.invoke("attachment_list", json::Value::object());
                        Digest digest;
                        auto args = upload_arguments(digest);
                        // get_ref reads the length without copying the text; a copy would double
                        // what this baseline is meant to hold.
                        return hex(digest) + std::to_string(args["dataBase64"].get_ref<const std::string&>().size());
                    }).peak_kib;
    auto uploaded = in_child([&] {
        Program program(base_url);
        Digest digest;
        auto args = upload_arguments(digest);
        json::Value meta = program.invoke("attachment_upload", args);
        if (meta["sizeBytes"] != content_size)
            throw std::runtime_error("the backend stored another size");
        return meta["id"].get<std::string>() + " " + hex(digest);
    });
    peaks.upload = uploaded.peak_kib;
    // The child's memory is gone by now, so the id and digest come from its text, split at the
    // first space: "a1 9f3c" gives id "a1" and digest "9f3c".
    auto space = uploaded.said.find(' ');
    auto id = uploaded.said.substr(0, space);
    auto sent_digest = uploaded.said.substr(space + 1);
    // The download's reply held once: text of the same length, made directly.
    peaks.reply = in_child([&] {
                      Program program(base_url);
                      program.invoke("attachment_list", json::Value::object());
                      json::Text reply;
                      // Assigning writes every character, which makes the pages resident; memory
                      // that is only reserved would not count in the peak.
                      reply.text.assign(base64::encoded_length(content_size, base64::standard_padded) + 48, 'A');
                      return std::to_string(reply.text.size());
                  }).peak_kib;
    auto downloaded = in_child([&] {
        Program program(base_url);
        platform::Reply reply = program.invoke("attachment_download", json::Value{{"id", id}});
        const std::string& text = reply.text()->text;
        // The marker is 14 characters long, so start is the first character of the content. The
        // length leaves out the closing quote and brace, which requires dataBase64 to be the
        // reply's last field. For {"dataBase64":"QUJD"} of 21 characters, start is 15 and 21 - 15
        // - 2 = 4 characters remain.
        auto start = text.find("\"dataBase64\":\"") + 14;
        return hex(digest_of_base64(std::string_view(text).substr(start, text.size() - start - 2)));
    });
    peaks.download = downloaded.peak_kib;
    if (downloaded.said != sent_digest)
        throw std::runtime_error("the downloaded content differs from the uploaded one");
    return peaks;
}

// Compares growth over the idle program, not whole sizes. With idle 20,000, baseline 54,000 and
// measured 88,000 KiB the result is 68,000 / 34,000 = 2.0. The lower bound of 1 avoids dividing by
// zero or a negative number when the baseline is no higher than idle.
double ratio(long measured, long baseline, long idle)
{
    return static_cast<double>(measured - idle) / static_cast<double>(std::max(1L, baseline - idle));
}

}  // namespace

int main(int argc, char** argv)
{
    bool is_short = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    const char* server_path = std::getenv("ZINTRA_FAKE_BACKEND_SERVER");
    // An unset or empty variable falls back to the path fixed at build time.
    if (!server_path || !*server_path)
        server_path = ZINTRA_FAKE_BACKEND_SERVER_PATH;
    // Done before any fork, so the children inherit an initialised library. Only a negative result
    // is a failure; 1 means it was already initialised.
    if (sodium_init() < 0)
        return 1;
    try {
        ServerProcess server(server_path);
        Peaks best;
        for (int run = 0; run < (is_short ? 1 : 3); ++run) {
            auto peaks = run_once(server.base_url);
            // The first run is taken as it is, because the kept values start at zero and a minimum
            // would never leave it. Each phase is lowered separately, so the printed peaks may
            // come from different runs.
            auto lower = [&](long& kept, long measured) { kept = run == 0 ? measured : std::min(kept, measured); };
            lower(best.idle, peaks.idle);
            lower(best.content, peaks.content);
            lower(best.upload, peaks.upload);
            lower(best.reply, peaks.reply);
            lower(best.download, peaks.download);
        }
        std::printf("attachment of %zu MiB, up and down intact; peak resident size of each phase:\n",
                    content_size >> 20);
        std::printf("  program alone              %8ld KiB\n", best.idle);
        std::printf("  upload argument held once  %8ld KiB (baseline)\n", best.content);
        std::printf("  attachment_upload          %8ld KiB\n", best.upload);
        std::printf("  download reply held once   %8ld KiB (baseline)\n", best.reply);
        std::printf("  attachment_download        %8ld KiB\n", best.download);
        std::printf("ratio, upload over its argument held once (above the program alone):   %.2f\n",
                    ratio(best.upload, best.content, best.idle));
        std::printf("ratio, download over its reply held once (above the program alone):    %.2f\n",
                    ratio(best.download, best.reply, best.idle));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_attachments: %s\n", error.what());
        return 1;
    }
    return 0;
}
