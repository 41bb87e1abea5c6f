/*
 * Reads the state of other processes from /proc and sends signals to the members of a session.
 * process_snapshot walks the numbered folders and has read_stat parse the stat line of each; the
 * two session functions filter a fresh snapshot by session id. Nothing is cached or locked, so a
 * result describes the time of the scan, and processes may start or end before the caller acts on
 * it.
 */
#include "platform/pty/process_table.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <set>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

// The whole text must be a number that fits: "123" gives 123, while "self", "12a" and an empty
// text give none. This is also how process_snapshot tells process folders from the rest of /proc.
std::optional<pid_t> as_pid(std::string_view text)
{
    pid_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// /proc/PID/stat: "pid (comm) state ppid pgrp session ...". The command name may
// hold blanks and parentheses, so the fields are read after its last ")".
std::optional<ProcessEntry> read_stat(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // One read is enough, because the wanted fields stand near the start of the line and a cut-off
    // tail does no harm.
    char buffer[1024];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    std::string_view line(buffer, static_cast<std::size_t>(got));
    auto name_end = line.rfind(')');
    if (name_end == std::string_view::npos)
        return std::nullopt;
    // For "42 (a) b) S 1 42 42 0" this leaves " S 1 42 42 0": state S, parent 1, group 42, session
    // 42.
    std::string_view rest = line.substr(name_end + 1);
    // The state, then the parent, the group and the session.
    std::string_view fields[4];
    for (auto& field : fields) {
        // min turns "not found" into the remaining length, so a line that is too short yields
        // empty fields, which are rejected below.
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        auto end = std::min(rest.find(' '), rest.size());
        field = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    auto parent = as_pid(fields[1]);
    auto group = as_pid(fields[2]);
    auto session = as_pid(fields[3]);
    if (fields[0].empty() || !parent || !group || !session)
        return std::nullopt;
    return ProcessEntry{pid, *parent, *group, *session, fields[0] == "Z"};
}

}  // namespace

std::expected<std::vector<ProcessEntry>, std::string> process_snapshot()
{
    std::error_code error;
    std::filesystem::directory_iterator folder("/proc", error);
    if (error)
        return std::unexpected("the process list could not be read: " + error.message());
    std::vector<ProcessEntry> processes;
    for (const auto& entry : folder) {
        auto pid = as_pid(entry.path().filename().native());
        if (!pid)
            continue;
        if (auto process = read_stat(*pid))
            processes.push_back(*process);
    }
    return processes;
}

std::optional<std::filesystem::path> process_working_folder(pid_t pid)
{
    std::error_code error;
    auto folder = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    if (error || folder.empty())
        return std::nullopt;
    return folder;
}

// Zero also comes back when the process list could not be read.
std::size_t live_session_members(pid_t session)
{
    auto processes = process_snapshot();
    if (!processes)
        return 0;
    std::size_t members = 0;
    for (const auto& process : *processes)
        members += process.session == session && !process.zombie ? 1 : 0;
    return members;
}

std::size_t signal_session(pid_t session, int signal_number)
{
    // Never this program's own session, nor a process id that is no session leader's.
    if (session <= 1 || session == getsid(0))
        return 0;
    auto processes = process_snapshot();
    if (!processes)
        return 0;
    // A set, so that a group with several members is signalled once.
    std::set<pid_t> groups;
    std::size_t members = 0;
    for (const auto& process : *processes) {
        if (process.session != session)
            continue;
        // Zombies count here, unlike in live_session_members, and so do members that the signal
        // could not reach.
        ++members;
        groups.insert(process.group);
        kill(process.pid, signal_number);
    }
    // A negative id addresses the whole group, so a member may get the signal twice: directly and
    // through its group.
    for (pid_t group : groups)
        kill(-group, signal_number);
    return members;
}

}  // namespace platform
