#pragma once
// The agent terminal's three request commands. A command is reviewed, then run
// at once (it only reads, or the user armed the conversation for its kind of
// change), refused, or held until the user approves or declines it. Whatever
// runs is the parsed and reviewed form, in the stream's working folder inside
// the grant; every decision is audited.
#include <string>

#include "agent_files/pending.hpp"
#include "agent_terminal/sessions.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"

namespace agent_terminal {

command::TextResult agent_terminal_execute(const command::AppHandle& app,
                                           command::State<local_store::StoreContext> context,
                                           command::State<AgentSessions> sessions, std::string stream_id,
                                           std::string folder, std::string command, bool armed);

// Approve and decline settle a held file change of the file tools first, then a
// held command.
command::TextResult agent_terminal_approve(command::State<local_store::StoreContext> context,
                                           command::State<AgentSessions> sessions,
                                           command::State<agent_files::PendingFileChanges> file_changes,
                                           std::string id);

command::TextResult agent_terminal_decline(command::State<local_store::StoreContext> context,
                                           command::State<AgentSessions> sessions,
                                           command::State<agent_files::PendingFileChanges> file_changes,
                                           std::string id);

}  // namespace agent_terminal
