#pragma once
// The messages one chat turn sends the provider: the system prompt (who the
// assistant is, the reply cards the program draws, the context the program sent,
// the user's memory and profile), then the conversation in the chat-completions form.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/chat_stream.hpp"
#include "json/value.hpp"

namespace server_ai {

struct Remembered {
    std::string memory;
    std::string profile;
};

// The instructions every turn starts from, the card tags included.
std::string system_prompt();

// What a file attached to the latest question gives the model: a document's text,
// or a picture as a data URL for a model that sees pictures. Files it cannot have
// are named only.
struct AttachedContent {
    std::optional<std::string> text;
    std::optional<std::string> image_url;
};
using AttachedContents = std::map<std::string, AttachedContent>;  // by attachment id

json::Value conversation_messages(const records::ChatStreamRequest& request, const Remembered& remembered,
                                  const AttachedContents& attached = {});

// A user message's content: the text alone, or with pictures (data URLs) the parts
// of text and pictures.
json::Value user_content(const std::string& text, const std::vector<std::string>& image_urls);

// One turn of the program's history in the provider's form.
json::Value provider_message(const records::ChatTurn& turn, const AttachedContents& attached = {});

}  // namespace server_ai
