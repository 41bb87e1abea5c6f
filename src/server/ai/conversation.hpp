#pragma once
// The messages one chat turn sends the provider: the system prompt (who the
// assistant is, the reply cards the program draws, the context the program sent,
// the user's memory and profile), then the conversation in the chat-completions form.
#include <string>

#include "records/chat_stream.hpp"
#include "json/value.hpp"

namespace server_ai {

struct Remembered {
    std::string memory;
    std::string profile;
};

// The instructions every turn starts from, the card tags included.
std::string system_prompt();

json::Value conversation_messages(const records::ChatStreamRequest& request, const Remembered& remembered);

// One turn of the program's history in the provider's form.
json::Value provider_message(const records::ChatTurn& turn);

}  // namespace server_ai
