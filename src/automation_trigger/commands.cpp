/*
 * Registers one command that posts an empty JSON object to the run path of the automation named by
 * id.
 */
#include "automation_trigger/commands.hpp"

#include "backend_command/entry.hpp"

namespace automation_trigger {
namespace {

using namespace backend_command;

Request automation_run(std::string id)
{
    return post(fill_path("/v1/automations/{}/run", {id}), json::Value::object());
}

}  // namespace

std::vector<command::CommandEntry> commands() { return {entry<&automation_run, JsonReply>("automation_run", "id")}; }

}  // namespace automation_trigger
