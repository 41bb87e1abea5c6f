/*
 * Runs the document reader as a child process and turns what it writes into a document outcome.
 * The file is checked for a known signature first; then a pipe is made, the reader is spawned with
 * its limits as arguments, its standard output is collected until end of file, the deadline or a
 * size cap, and the child is reaped. An answer is decoded only when collection was not cut short
 * and the child exited with status 0; other endings become a failure sentence.
 */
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
#include <string>
#include <vector>

#include <fmt/format.h>

#include "shell_documents/reader_protocol.hpp"

extern char** environ;

namespace shell_documents {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace reader_protocol;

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

// Owns both ends of a pipe and closes whichever are still open when it goes away. Copying is
// deleted because two owners would close the same descriptors.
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
        // With -1 stored, a later call or the destructor skips this end instead of closing a
        // descriptor number that may have been reused.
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

// Starts the reader with its standard output on the pipe and its other two standard streams on
// /dev/null. The strings behind `argv` are locals that must live until `posix_spawn` returns. A
// non-zero `error` means there is no child to reap.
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
    // `dup2` gives the child a copy without the close-on-exec flag, so standard output stays open
    // in the reader while the pipe's own descriptors close.
    posix_spawn_file_actions_adddup2(&actions, pipe.write_end(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Spawned spawned;
    spawned.error = posix_spawn(&spawned.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

enum class Collected { whole, timed_out, too_long };

// Reads until end of file, recomputing the time left on each pass so that interruptions and slow
// output do not extend the deadline. `answer` holds whatever arrived, even when the result is not
// `whole`.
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
        // The cap is 4,194,304 * 4 + 4,096 = 16,781,312 bytes. It is tested after appending, so
        // `answer` can pass it by at most one 65,536-byte buffer.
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
        // Adding durations takes care of the carry: 1.7 s of user time and 0.6 s of system time
        // give 1 s + 1,300,000 microseconds = 2.3 s.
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
    // Without a newline the peak line is incomplete; the empty result becomes an empty failure in
    // `read_answer`.
    if (end == std::string_view::npos)
        return {};
    std::from_chars(answer.data(), answer.data() + end, usage->peak_memory_bytes);
    return answer.substr(end + 1);
}

// An empty message stands for an answer that cannot be decoded; `extract_document_text` replaces
// it with a full sentence.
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
    // The clock starts before the spawn, so starting the reader counts toward the limit.
    auto deadline = Clock::now() + limits.time_limit;
    Spawned reader = spawn_reader(path, limits, usage != nullptr, pipe);
    // The parent's copy of the write end must go before reading: while it is open, the pipe never
    // reports end of file and even a finished answer would run into the deadline.
    pipe.close_end(1);
    if (reader.error != 0)
        return DocumentFailure{fmt::format("could not start the document reader: {}", std::strerror(reader.error))};
    std::string answer;
    Collected collected = collect_answer(pipe.read_end(), deadline, answer);
    // A reader that ran out of time or wrote too much may still be running, so it is killed before
    // the wait. The wait is needed in either case, or the ended child would stay behind as a
    // zombie.
    int status = reap(reader.pid, collected != Collected::whole, usage);
    if (collected == Collected::timed_out)
        return timed_out(*signature);
    bool finished = collected == Collected::whole && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
    DocumentOutcome outcome = finished ? read_answer(take_peak(answer, usage)) : DocumentOutcome{DocumentFailure{}};
    if (auto* failure = std::get_if<DocumentFailure>(&outcome); failure != nullptr && failure->message.empty())
        return abnormal_end(*signature);
    return outcome;
}

}  // namespace shell_documents
