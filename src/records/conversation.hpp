/*
 * Describes saved conversations as nested values: a conversation owns its messages, and a message
 * owns its text, segments, reasoning steps and attachments. Each level supplies its own JSON form,
 * which the level above uses for its members. Comparison is deep, so comparing two conversations
 * may walk through all their messages.
 */
#pragma once
// Saved chat conversations: messages, their segments and reasoning steps.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/chat.hpp"
#include "json/form.hpp"

namespace records {

struct ReasoningStep {
    std::string text{};
    std::optional<std::string> tool{};
    std::optional<std::string> args{};  // JSON text, not an object

    bool operator==(const ReasoningStep&) const = default;

    static constexpr auto json_form = json::record<ReasoningStep>(
        "ReasoningStep", json::required("text", &ReasoningStep::text), json::optional("tool", &ReasoningStep::tool),
        json::optional("args", &ReasoningStep::args));
};

struct TextSegment {
    std::string text{};

    bool operator==(const TextSegment&) const = default;

    static constexpr auto json_form =
        json::variant_record<TextSegment>("TurnSegment::Text", json::required("text", &TextSegment::text));
};

// Steps are left out when empty, so a segment with none is written with its tag alone, as {"kind":
// "reasoning"}, and that form can be read back.
struct ReasoningSegment {
    std::vector<ReasoningStep> steps{};

    bool operator==(const ReasoningSegment&) const = default;

    static constexpr auto json_form = json::variant_record<ReasoningSegment>(
        "TurnSegment::Reasoning", json::defaulted("steps", &ReasoningSegment::steps).omit_when_empty());
};

// Internally tagged by `kind`: "reasoning" or "text".
using TurnSegment = std::variant<ReasoningSegment, TextSegment>;
// The tags pair with the variant's types by position, so both lists must keep the same order. A
// default-constructed segment holds the first type, an empty ReasoningSegment, and not a text.
constexpr auto json_form(std::type_identity<TurnSegment>)
{
    return json::internally_tagged<TurnSegment>("TurnSegment", "kind", json::alternative("reasoning"),
                                                json::alternative("text"));
}

struct StoredMessage {
    std::string id{};
    std::string role{};
    std::string text{};
    std::vector<std::string> tools{};
    std::vector<TurnSegment> segments{};
    // Separate from the ReasoningSegment entries in segments. Nothing here keeps the two in step,
    // so code that changes reasoning in one place must consider the other.
    std::vector<ReasoningStep> reasoning{};
    std::vector<TurnAttachment> attachments{};

    bool operator==(const StoredMessage&) const = default;

    // The four lists are left out when empty, so a plain message is written with only id, role and
    // text.
    static constexpr auto json_form = json::record<StoredMessage>(
        "StoredMessage", json::required("id", &StoredMessage::id), json::required("role", &StoredMessage::role),
        json::required("text", &StoredMessage::text), json::defaulted("tools", &StoredMessage::tools).omit_when_empty(),
        json::defaulted("segments", &StoredMessage::segments).omit_when_empty(),
        json::defaulted("reasoning", &StoredMessage::reasoning).omit_when_empty(),
        json::defaulted("attachments", &StoredMessage::attachments).omit_when_empty());
};

struct Conversation {
    std::string id{};
    std::string title{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::vector<StoredMessage> messages{};
    bool pinned = false;

    bool operator==(const Conversation&) const = default;

    // The messages key is required even for a conversation without any, while a false pinned is
    // left out, so only pinned conversations carry that key.
    static constexpr auto json_form = json::record<Conversation>(
        "Conversation", json::required("id", &Conversation::id), json::required("title", &Conversation::title),
        json::required("createdAt", &Conversation::createdAt), json::required("updatedAt", &Conversation::updatedAt),
        json::required("messages", &Conversation::messages),
        json::defaulted("pinned", &Conversation::pinned).omit_when_empty());
};

// The legacy conversations file, read once on import; nothing writes it.
struct LegacyConversationsFile {
    std::vector<Conversation> conversations{};

    bool operator==(const LegacyConversationsFile&) const = default;

    // The label "Store" differs from the C++ type name; the key looked up in the file is
    // conversations.
    static constexpr auto json_form = json::record<LegacyConversationsFile>(
        "Store", json::required("conversations", &LegacyConversationsFile::conversations));
};

}  // namespace records
