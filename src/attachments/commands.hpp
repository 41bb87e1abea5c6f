#pragma once
// Files kept by the backend: listed, uploaded, downloaded and deleted. Content
// crosses the bridge as standard padded Base64 in both directions and is
// streamed: an upload is sent straight from the call's arguments, a download is
// encoded into the reply as it arrives, so a file is never held twice.
#include <vector>

#include "command/command.hpp"

namespace attachments {

std::vector<command::CommandEntry> commands();

}  // namespace attachments
