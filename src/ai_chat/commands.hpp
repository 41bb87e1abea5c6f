#pragma once
// `chat_stream` starts a streamed chat turn and answers its chat stream id at
// once; the events follow on `zintra://chat-stream`. `chat_stop` asks the
// service to end a running stream.
#include <vector>

#include "command/command.hpp"

namespace ai_chat {

std::vector<command::CommandEntry> commands();

}  // namespace ai_chat
