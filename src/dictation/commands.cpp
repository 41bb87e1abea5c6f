/*
 * Adapts the dictation flow to the command interface: each handler passes its arguments to one
 * function of the flow and turns the outcome into a JSON reply. The handlers keep no state of
 * their own, and the table in commands() binds them to their names.
 */
#include "dictation/commands.hpp"

#include "dictation/flow.hpp"
#include "json/write.hpp"

namespace dictation {
namespace {

command::CommandResult dictation_get_status(const command::AppHandle& app)
{
    return json::to_value(read_dictation_status(app));
}

command::CommandResult dictation_cancel(const command::AppHandle& app, std::optional<std::string> message)
{
    finish_dictation(app, std::move(message));
    return json::Value(nullptr);
}

command::CommandResult dictation_hide(const command::AppHandle& app)
{
    hide_dictation_if_idle(app);
    return json::Value(nullptr);
}

command::CommandResult dictation_apply_settings(const command::AppHandle& app, DictationSettings settings)
{
    auto status = apply_dictation_settings(app, std::move(settings));
    // A failure becomes the command's own error; on success the caller gets the status that
    // applying the settings returned.
    if (!status)
        return std::unexpected(status.error());
    return json::to_value(*status);
}

command::CommandResult dictation_submit(const command::AppHandle& app, std::string audio, std::string format)
{
    // The null reply carries no result of the submission, only that the call returned.
    submit_dictation(app, std::move(audio), std::move(format));
    return json::Value(nullptr);
}

command::CommandResult dictation_insert_done(const command::AppHandle& app, std::uint64_t turn, bool inserted)
{
    // The turn number travels with the answer, so the flow can tell which insert is meant.
    answer_dictation_insert(app, turn, inserted);
    return json::Value(nullptr);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // Argument names follow each handler's parameters after app, which gets no name here.
    return {
        command::entry("dictation_get_status", Execution::sync, &dictation_get_status),
        command::entry("dictation_cancel", Execution::sync, &dictation_cancel, "message"),
        command::entry("dictation_hide", Execution::sync, &dictation_hide),
        command::entry("dictation_apply_settings", Execution::async, &dictation_apply_settings, "settings"),
        command::entry("dictation_submit", Execution::async, &dictation_submit, "audio", "format"),
        command::entry("dictation_insert_done", Execution::async, &dictation_insert_done, "turn", "inserted"),
    };
}

}  // namespace dictation
