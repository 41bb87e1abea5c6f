#pragma once
// Runs one reviewed command in a granted folder through /bin/sh, in a child
// the kernel confines to the grant (see command_confinement). The shell is
// handed the command line written from the parsed form (every word
// single-quoted), never the assistant's text, so it runs exactly what the
// review read. The shell leads a process group of its own; whenever the
// command ends (by itself, at the time limit or when the user stops it) the
// whole group is ended before the shell is reaped, so no grandchild keeps
// running and the group's id cannot have been handed to another process yet.
//
// Nothing waits on a thread for the command: its end is seen through a pidfd
// and its output read on the asynchronous runtime, where it is passed on while
// it arrives.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_terminal/output_text.hpp"
#include "command_confinement/confinement.hpp"
#include "io_runtime/io_runtime.hpp"
#include "shell_syntax/parser.hpp"

namespace agent_terminal {

inline constexpr std::chrono::seconds command_time_limit{180};

struct CommandLaunch {
    std::filesystem::path granted_root;  // canonical; also where git's search for a repository stops
    std::filesystem::path working_folder;
    std::vector<shell_syntax::ParsedCommand> commands;
    bool network = false;  // the user approved network access for this command
    std::chrono::milliseconds time_limit = command_time_limit;
};

class RunningCommand {
public:
    // Text as it arrives, cut only at character boundaries.
    using OutputSink = std::function<void(std::string_view text)>;
    using Finished = std::function<void(CommandRunResult result)>;

    // Starts the command; `finished` is called exactly once, on the runtime (at
    // once, from here, when it could not start). Without a runtime nothing starts.
    static std::shared_ptr<RunningCommand> start(io_runtime::IoRuntime& runtime,
                                                 const command_confinement::Confinement& confinement,
                                                 CommandLaunch launch, OutputSink output, Finished finished);

    // Ends the whole command; its result says the user stopped it. Any thread.
    virtual void cancel() = 0;
    virtual ~RunningCommand() = default;
};

// The PATH the shell gets: the program's own with every entry that is not an
// absolute folder left out. An empty or relative entry would let a file in the
// granted folder stand in for a system program ("ls" found in ".").
std::optional<std::string> shell_search_path();

// The environment a command gets: the program's own without what would change
// what a word means (CDPATH, ENV, OLDPWD for `cd -`, HOME for "~"), without
// git's own variables, and with git pinned to the repository inside the grant
// and to no program that a repository's config could name.
std::vector<std::string> command_environment(const std::filesystem::path& granted_root);

}  // namespace agent_terminal
