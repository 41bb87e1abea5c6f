#pragma once
// The assistant's file tools as commands. Each checks that the assistant's
// local tools are switched on and that the folder it named is granted, then
// reads at once, or makes a change at once when the user armed the
// conversation, or holds the change for the user's approval. The outcome is
// posted to the chat turn that asked and is the reply; every request settled
// here is audited, a held change when the user decides.
#include <cstdint>
#include <optional>
#include <string>

#include "agent_files/pending.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"

namespace agent_files {

command::TextResult agent_files_read(const command::AppHandle& app, command::State<local_store::StoreContext> context,
                                     std::string stream_id, std::string folder, std::string path,
                                     std::optional<std::uint32_t> offset, std::optional<std::uint32_t> limit,
                                     bool armed);

command::TextResult agent_files_write(const command::AppHandle& app, command::State<local_store::StoreContext> context,
                                      command::State<PendingFileChanges> pending, std::string stream_id,
                                      std::string folder, std::string path, std::string content, bool armed);

command::TextResult agent_files_edit(const command::AppHandle& app, command::State<local_store::StoreContext> context,
                                     command::State<PendingFileChanges> pending, std::string stream_id,
                                     std::string folder, std::string path, std::string old_text, std::string new_text,
                                     std::optional<bool> replace_all, bool armed);

}  // namespace agent_files
