#include "shell_documents/reader_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "shell_documents/text_layout.hpp"

extern char** environ;

namespace shell_documents {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The first byte of the reader's answer says which outcome follows.
constexpr char not_a_document_tag = 'N';
constexpr char text_tag = 'T';
constexpr char failure_tag = 'F';

// The longest answer a well-behaved reader gives: the longest text in UTF-8
// with its cut marker, and room to spare.
constexpr std::size_t most_answer_bytes = most_document_characters * 4 + 4096;

std::string_view signature_name(Signature signature) { return signature == Signature::pdf ? "PDF" : "file"; }

DocumentFailure abnormal_end(Signature signature)
{
    return {fmt::format("this {} is malformed in a way the reader could not handle", signature_name(signature))};
}

DocumentFailure timed_out(Signature signature)
{
    return {fmt::format("this {} took too long to read", signature_name(signature))};
}

class ReaderPipe {
public:
    ReaderPipe() { ok_ = ::pipe2(ends_.data(), O_CLOEXEC) == 0; }
    ~ReaderPipe()
    {
        close_end(0);
        close_end(1);
    }
    ReaderPipe(const ReaderPipe&) = delete;
    ReaderPipe& operator=(const ReaderPipe&) = delete;

    bool ok() const { return ok_; }
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_end(int which)
    {
        if (ends_[which] >= 0)
            ::close(ends_[which]);
        ends_[which] = -1;
    }

private:
    std::array<int, 2> ends_{-1, -1};
    bool ok_ = false;
};

struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

Spawned spawn_reader(const fs::path& path, const ReaderLimits& limits, bool report_peak, const ReaderPipe& pipe)
{
    std::string program = reader_program().native();
    std::string memory = std::to_string(limits.memory_bytes);
    std::string cpu = std::to_string(limits.cpu_seconds);
    std::vector<char*> argv{program.data(),
                            const_cast<char*>("--memory-bytes"),
                            memory.data(),
                            const_cast<char*>("--cpu-seconds"),
                            cpu.data(),
                            const_cast<char*>("--"),
                            const_cast<char*>(path.c_str()),
                            nullptr};
    if (report_peak)
        argv.insert(argv.begin() + 1, const_cast<char*>("--report-peak"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe.write_end(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Spawned spawned;
    spawned.error = posix_spawn(&spawned.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

enum class Collected { whole, timed_out, too_long };

Collected collect_answer(int fd, Clock::time_point deadline, std::string& answer)
{
    std::array<char, 65536> buffer;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Collected::timed_out;
        pollfd wait{fd, POLLIN, 0};
        int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            return Collected::whole;
        if (ready <= 0)
            continue;
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Collected::whole;
        answer.append(buffer.data(), static_cast<std::size_t>(got));
        if (answer.size() > most_answer_bytes)
            return Collected::too_long;
    }
}

// The child's exit status; it is killed first when `kill_first`.
int reap(pid_t pid, bool kill_first, ReaderUsage* usage)
{
    if (kill_first)
        ::kill(pid, SIGKILL);
    int status = 0;
    rusage used{};
    while (::wait4(pid, &status, 0, &used) < 0 && errno == EINTR) { }
    if (usage != nullptr) {
        usage->cpu_time = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                          std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
    }
    return status;
}

// The reader's own peak, which it puts first when asked: the system's count
// for a spawned process also holds the memory of the program that spawned it.
std::string_view take_peak(std::string_view answer, ReaderUsage* usage)
{
    if (usage == nullptr)
        return answer;
    std::size_t end = answer.find('\n');
    if (end == std::string_view::npos)
        return {};
    std::from_chars(answer.data(), answer.data() + end, usage->peak_memory_bytes);
    return answer.substr(end + 1);
}

DocumentOutcome read_answer(std::string_view answer)
{
    if (answer.empty())
        return DocumentFailure{};
    std::string payload(answer.substr(1));
    switch (answer.front()) {
    case not_a_document_tag:
        return NotADocument{};
    case text_tag:
        return DocumentText{std::move(payload)};
    case failure_tag:
        return DocumentFailure{std::move(payload)};
    default:
        return DocumentFailure{};
    }
}

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

std::uint64_t number_argument(std::string_view text)
{
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The high-water mark of this process's memory since it started its program.
std::uint64_t own_peak_memory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("VmHWM:"))
            continue;
        std::size_t digits = line.find_first_of("0123456789");
        return digits == std::string::npos ? 0 : number_argument(std::string_view(line).substr(digits)) * 1024;
    }
    return 0;
}

void limit_myself(std::uint64_t memory_bytes, std::uint64_t cpu_seconds)
{
    if (cpu_seconds > 0) {
        rlimit cpu{cpu_seconds, cpu_seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than it uses, so
    // sanitized builds go without this one limit.
    if (memory_bytes > 0) {
        rlimit memory{memory_bytes, memory_bytes};
        ::setrlimit(RLIMIT_AS, &memory);
    }
#else
    (void)memory_bytes;
#endif
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
}

}  // namespace

fs::path reader_program()
{
    if (const char* named = std::getenv("ZINTRA_DOCUMENT_READER"); named != nullptr && *named != '\0')
        return named;
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return self.parent_path() / reader_program_name;
}

DocumentOutcome extract_document_text(const fs::path& path, const ReaderLimits& limits, ReaderUsage* usage)
{
    auto signature = read_signature(path);
    if (!signature)
        return NotADocument{};
    ReaderPipe pipe;
    if (!pipe.ok())
        return DocumentFailure{fmt::format("could not start the document reader: {}", std::strerror(errno))};
    auto deadline = Clock::now() + limits.time_limit;
    Spawned reader = spawn_reader(path, limits, usage != nullptr, pipe);
    pipe.close_end(1);
    if (reader.error != 0)
        return DocumentFailure{fmt::format("could not start the document reader: {}", std::strerror(reader.error))};
    std::string answer;
    Collected collected = collect_answer(pipe.read_end(), deadline, answer);
    int status = reap(reader.pid, collected != Collected::whole, usage);
    if (collected == Collected::timed_out)
        return timed_out(*signature);
    bool finished = collected == Collected::whole && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
    DocumentOutcome outcome = finished ? read_answer(take_peak(answer, usage)) : DocumentOutcome{DocumentFailure{}};
    if (auto* failure = std::get_if<DocumentFailure>(&outcome); failure != nullptr && failure->message.empty())
        return abnormal_end(*signature);
    return outcome;
}

int run_document_reader(int argc, char** argv)
{
    std::uint64_t memory_bytes = 0;
    std::uint64_t cpu_seconds = 0;
    bool report_peak = false;
    int at = 1;
    for (; at < argc; ++at) {
        std::string_view argument = argv[at];
        if (argument == "--")
            break;
        if (argument == "--report-peak")
            report_peak = true;
        else if (argument == "--memory-bytes" && at + 1 < argc)
            memory_bytes = number_argument(argv[++at]);
        else if (argument == "--cpu-seconds" && at + 1 < argc)
            cpu_seconds = number_argument(argv[++at]);
    }
    if (at + 2 != argc)
        return 2;
    limit_myself(memory_bytes, cpu_seconds);
    std::string answer;
    try {
        DocumentOutcome outcome = extract_in_this_process(argv[at + 1]);
        if (std::holds_alternative<NotADocument>(outcome))
            answer = not_a_document_tag;
        else if (auto* text = std::get_if<DocumentText>(&outcome))
            answer = text_tag + text->text;
        else
            answer = failure_tag + std::get<DocumentFailure>(outcome).message;
    } catch (...) {
        // Out of memory, or a library's own failure: the caller says the file
        // could not be handled.
        return 3;
    }
    if (report_peak)
        answer.insert(0, std::to_string(own_peak_memory()) + "\n");
    write_all(STDOUT_FILENO, answer);
    // Straight out: nothing the libraries left behind needs tidying.
    ::_exit(0);
}

}  // namespace shell_documents
