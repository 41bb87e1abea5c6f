#pragma once
// The agent terminal's request commands. A command is reviewed, then run at
// once (it only reads, or the user armed the conversation for its kind of
// change and the kernel confines it), refused, or held until the user approves
// or declines it. Whatever runs is the parsed and reviewed form, in the
// stream's working folder inside the grant, confined to that grant; every
// decision is audited. Execute and approve answer when the command has ended,
// without holding a worker while it runs.
#include <string>

#include "agent_files/pending.hpp"
#include "agent_terminal/launcher.hpp"
#include "agent_terminal/sessions.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"

namespace agent_terminal {

void agent_terminal_execute(command::Answer answer, const command::AppHandle& app,
                            command::State<local_store::StoreContext> context, command::State<AgentSessions> sessions,
                            command::State<CommandLauncher> launcher, std::string stream_id, std::string folder,
                            std::string command, bool armed);

// Approve and decline settle a held file change of the file tools first, then a
// held command. An approved command's output reaches the page while it runs
// (`zintra://agent-command-output` under the approval id).
void agent_terminal_approve(command::Answer answer, const command::AppHandle& app,
                            command::State<local_store::StoreContext> context, command::State<AgentSessions> sessions,
                            command::State<agent_files::PendingFileChanges> file_changes,
                            command::State<CommandLauncher> launcher, std::string id);

// Stops an approved command that is still running; its approval then answers
// with what it printed and that the user stopped it. True when one was running.
command::CommandResult agent_terminal_cancel(command::State<CommandLauncher> launcher, std::string id);

command::TextResult agent_terminal_decline(command::State<local_store::StoreContext> context,
                                           command::State<AgentSessions> sessions,
                                           command::State<agent_files::PendingFileChanges> file_changes,
                                           std::string id);

}  // namespace agent_terminal
