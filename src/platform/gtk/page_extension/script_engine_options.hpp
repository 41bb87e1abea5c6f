#pragma once
// The script engine's options the app's pages run with, set by the page extension in
// each web process as it loads, before any page's script runs.
//
// The engine compiles a function with its optimising compiler once the function has
// run about a thousand times (its loops' turns counting too). A start makes that many
// calls of a great many functions (rendering, the bridge, the stores' readers) that it
// then hardly calls again, and each compilation keeps its code and what it learnt on
// the process's heap: about 8 MiB once the main window is signed in. Ten times as many
// runs leave that code out and still reach the loops that do run hot (a terminal's
// parser, a long list's rows) within their first few thousand turns: a terminal flood,
// a streamed chat reply and the Tasks page with 100,000 tasks took no longer with it.
#include <jsc/jsc.h>

#include <span>
#include <string>
#include <vector>

namespace page_extension {

struct ScriptEngineOption {
    const char* name;
    int value;
};

inline constexpr int optimise_after_runs = 10'000;

inline constexpr ScriptEngineOption script_engine_options[] = {
    {"thresholdForOptimizeAfterWarmUp", optimise_after_runs},
    {"thresholdForOptimizeAfterLongWarmUp", optimise_after_runs},
    {"thresholdForOptimizeSoon", optimise_after_runs},
};

// Sets them in this process's engine; answers the names of those it has no such
// option for (another version of the engine), which keep the engine's own values.
inline std::vector<std::string>
set_script_engine_options(std::span<const ScriptEngineOption> options = script_engine_options)
{
    std::vector<std::string> unknown;
    for (const ScriptEngineOption& option : options)
        if (!jsc_options_set_int(option.name, option.value))
            unknown.emplace_back(option.name);
    return unknown;
}

}  // namespace page_extension
