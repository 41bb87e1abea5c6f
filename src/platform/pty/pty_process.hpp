#pragma once
// A program started on a pseudo-terminal of its own: it leads a new session whose
// controlling terminal is the pty, and this side holds the master. The master is
// non-blocking, for a poll loop; the program's end is seen through a pidfd.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct PtySize {
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
};

struct PtyCommand {
    std::string program;  // an absolute path, or a name looked up in PATH
    std::vector<std::string> arguments;  // after argv[0], which is the program's own name
    std::optional<std::filesystem::path> working_folder;
    // Set in the program's environment, over this process's own.
    std::vector<std::pair<std::string, std::string>> environment;
};

// A file descriptor closed when its owner goes.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd)
        : fd_(fd)
    {
    }
    OwnedFd(OwnedFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    ~OwnedFd();

    int get() const { return fd_; }
    // Gives the descriptor up to a new owner.
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

enum class ReadStatus { data, would_block, ended };

struct ReadOutcome {
    ReadStatus status;
    std::size_t bytes = 0;
};

struct PtyStartError {
    enum class Stage { terminal, program };
    Stage stage;  // the pty could not be made, or the program could not start on it
    std::string text;  // the system's words: "No such file or directory"
};

class PtyProcess {
public:
    // Starts the program with the pty at `size` (each dimension at least 1).
    static std::expected<PtyProcess, PtyStartError> start(const PtyCommand& command, PtySize size);

    PtyProcess(PtyProcess&&) noexcept = default;
    PtyProcess& operator=(PtyProcess&&) noexcept = default;
    // Closes the master; a program still running gets the terminal's hang-up.
    ~PtyProcess() = default;

    pid_t pid() const { return pid_; }
    int master_fd() const { return master_.get(); }
    // Readable once the program has ended.
    int exit_fd() const { return exit_.get(); }
    // New descriptors of the master and of the end, for an event loop to own and
    // close; -1 when the system has none left.
    int duplicate_master_fd() const;
    int duplicate_exit_fd() const;

    ReadOutcome read_some(std::span<char> into) const;
    // Writes what the pty takes now; the rest is for a later call, once master_fd()
    // is writable again. The count of bytes written, or the system's error text.
    std::expected<std::size_t, std::string> write_some(std::span<const char> bytes) const;
    std::expected<void, std::string> resize(PtySize size) const;

    // The exit status once the program has ended and not been reaped yet: the exit
    // code, or 128 plus the signal that ended it (the shells' convention).
    std::optional<std::uint32_t> reap_if_ended();
    // Waits at most `timeout_ms` (negative: without limit) for the end.
    std::optional<std::uint32_t> reap_within(int timeout_ms);

private:
    PtyProcess(pid_t pid, OwnedFd master, OwnedFd exit)
        : pid_(pid)
        , master_(std::move(master))
        , exit_(std::move(exit))
    {
    }

    pid_t pid_ = -1;
    OwnedFd master_;
    OwnedFd exit_;
    bool reaped_ = false;
};

}  // namespace platform
