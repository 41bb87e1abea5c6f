/*
 * Adapts three named commands to calls on the managed QuickWindow, and commands() returns the
 * table that binds each name to its handler. Success is answered with JSON null; only hiding can
 * fail, and TRY hands that error back as the command's result.
 */
#include "quick_window/commands.hpp"

#include "result/try.hpp"

namespace quick_window {

command::CommandResult quick_show(command::State<QuickWindow> quick)
{
    quick->show();
    return json::Value(nullptr);
}

command::CommandResult quick_hide(command::State<QuickWindow> quick)
{
    TRY(quick->hide());
    return json::Value(nullptr);
}

command::CommandResult quick_set_hit_regions(command::State<QuickWindow> quick, std::vector<records::HitRect> regions)
{
    quick->set_hit_regions(std::move(regions));
    return json::Value(nullptr);
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("quick_show", Execution::sync, &quick_show),
        command::entry("quick_hide", Execution::sync, &quick_hide),
        command::entry("quick_set_hit_regions", Execution::sync, &quick_set_hit_regions, "regions"),
    };
}

}  // namespace quick_window
