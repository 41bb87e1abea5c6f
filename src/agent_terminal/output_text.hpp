#pragma once
// What a command printed, made into the text the assistant and the user read:
// decoded, terminal escape sequences removed, long output cut in the middle.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace agent_terminal {

// Standard output, then standard error when it holds more than white space, each
// decoded as UTF-8 (invalid sequences replaced), escape sequences removed; more
// than 2000 lines become the first 800, a marker and the last 1200; more than
// 50000 bytes the first 19988, a 30-byte marker and the last 29982, cut only at
// character boundaries.
std::string combine_command_output(std::string_view standard_output, std::string_view standard_error);

struct CommandRunResult {
    std::optional<std::int64_t> exit_code;  // none after a time-out or when nothing ran
    std::string output;  // the combined output, or the executor's message
    bool timed_out = false;
    bool cancelled = false;  // the user stopped it; the output is what came before
};

// "(no output)" for blank output; the time-out, the user's stop or a non-zero
// exit code appended.
std::string render_run_result(const CommandRunResult& result, std::int64_t time_limit_seconds = 180);

}  // namespace agent_terminal
