/*
 * Defines plain value types for what the chat and the one-shot AI commands exchange, each pairing
 * its members with a constexpr JSON form and a memberwise comparison. Larger payloads nest smaller
 * ones: a ChatTurn reaches through its tool calls to their functions, and a briefing response
 * through its facts to tasks, events and weather. Each key is the same text as its C++ member, but
 * the two are written separately, so renaming a member leaves the wire key as it was. The types do
 * not check the content of a text, such as a date or a role.
 */
#pragma once
// Chat history turns and the payloads of the one-shot AI requests and replies:
// task energy, day briefing, flashcard generation and profile revision.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"
#include "json/value.hpp"

namespace records {

struct ChatToolFunction {
    std::string name{};
    std::string arguments{};  // the tool's arguments as JSON text

    // Compares arguments as text, so two calls whose JSON differs only in spacing or key order are
    // unequal.
    bool operator==(const ChatToolFunction&) const = default;

    static constexpr auto json_form =
        json::record<ChatToolFunction>("ChatToolFunction", json::required("name", &ChatToolFunction::name),
                                       json::required("arguments", &ChatToolFunction::arguments));
};

struct ChatToolCall {
    std::string id{};
    std::string type{};
    // Nested as its own object, so the tool's name sits one level below the call's id and type:
    // {"id": ..., "type": ..., "function": {"name": ..., "arguments": ...}}.
    ChatToolFunction function{};

    bool operator==(const ChatToolCall&) const = default;

    static constexpr auto json_form = json::record<ChatToolCall>(
        "ChatToolCall", json::required("id", &ChatToolCall::id), json::required("type", &ChatToolCall::type),
        json::required("function", &ChatToolCall::function));
};

// Describes an attachment without carrying its content. StoredMessage in conversation.hpp uses
// this type too, so changing a key here also changes the form of saved conversations.
struct TurnAttachment {
    std::string id{};
    std::string kind{};
    std::string name{};
    std::string mime{};

    bool operator==(const TurnAttachment&) const = default;

    static constexpr auto json_form = json::record<TurnAttachment>(
        "TurnAttachment", json::required("id", &TurnAttachment::id), json::required("kind", &TurnAttachment::kind),
        json::required("name", &TurnAttachment::name), json::required("mime", &TurnAttachment::mime));
};

// The wire keys `tool_calls` and `tool_call_id` are snake case, unlike every other record.
struct ChatTurn {
    // Plain text with no fixed set of values here, so an unfamiliar role is carried along rather
    // than refused by the type.
    std::string role{};
    std::string content{};
    // An empty list is left out when written, so a turn without tool calls and one with an empty
    // list look the same in JSON.
    std::vector<ChatToolCall> tool_calls{};
    // Absent and empty are different states: an engaged optional holding "" still counts as an id
    // and compares unequal to no id.
    std::optional<std::string> tool_call_id{};
    std::vector<TurnAttachment> attachments{};

    bool operator==(const ChatTurn&) const = default;

    // A turn with role "user", content "hi" and nothing else is written with just those two keys.
    // The omissions keep plain turns free of empty tool and attachment lists.
    static constexpr auto json_form = json::record<ChatTurn>(
        "ChatTurn", json::required("role", &ChatTurn::role), json::required("content", &ChatTurn::content),
        json::defaulted("tool_calls", &ChatTurn::tool_calls).omit_when_empty(),
        json::optional("tool_call_id", &ChatTurn::tool_call_id),
        json::defaulted("attachments", &ChatTurn::attachments).omit_when_empty());
};

// Travels in both directions: ChatIdsEvent brings these references in from the stream and
// ChatStreamRequest sends recent ones back, so a change to the keys affects both.
struct TaskIdRef {
    std::string id{};
    std::string title{};

    bool operator==(const TaskIdRef&) const = default;

    static constexpr auto json_form = json::record<TaskIdRef>("TaskIdRef", json::required("id", &TaskIdRef::id),
                                                              json::required("title", &TaskIdRef::title));
};

struct NoteIdRef {
    std::string id{};
    std::string title{};
    // Unsigned, so a negative age has no representation. The key is required, so the initial 0
    // does not stand in for a missing age.
    std::uint32_t age = 0;

    bool operator==(const NoteIdRef&) const = default;

    static constexpr auto json_form =
        json::record<NoteIdRef>("NoteIdRef", json::required("id", &NoteIdRef::id),
                                json::required("title", &NoteIdRef::title), json::required("age", &NoteIdRef::age));
};

struct TaskEnergyRequest {
    std::string title{};

    bool operator==(const TaskEnergyRequest&) const = default;

    static constexpr auto json_form =
        json::record<TaskEnergyRequest>("TaskEnergyRequest", json::required("title", &TaskEnergyRequest::title));
};

struct TaskEnergyResponse {
    // Taken as free text; code that maps it to a fixed set of levels must handle a value outside
    // that set.
    std::string energyLevel{};

    bool operator==(const TaskEnergyResponse&) const = default;

    static constexpr auto json_form = json::record<TaskEnergyResponse>(
        "TaskEnergyResponse", json::required("energyLevel", &TaskEnergyResponse::energyLevel));
};

struct DayBriefingRequest {
    std::string date{};
    std::string timezone{};
    std::string localTime{};
    std::string profileName{};
    // Kept as raw JSON, as are the warnings below, so the fields of each entry are neither typed
    // nor checked by this record. A change to the shape of a task therefore needs no change here,
    // but a mistake in it is not caught here either.
    std::vector<json::Value> tasks{};
    std::vector<json::Value> overloadWarnings{};
    // Signed because offsets lie on both sides of UTC, and optional so that an unknown offset
    // stays distinct from 0, which is UTC itself.
    std::optional<std::int32_t> utcOffsetMinutes{};
    std::optional<std::string> weatherLocation{};
    // Has three states: not given, false and true. Test for presence before reading the value,
    // since an engaged optional holding false is itself true in a condition.
    std::optional<bool> refresh{};

    bool operator==(const DayBriefingRequest&) const = default;

    // The first four texts must be present, though they may be empty. The two lists fall back to
    // empty, and the last three keys may be missing without being given a value.
    static constexpr auto json_form =
        json::record<DayBriefingRequest>("DayBriefingRequest", json::required("date", &DayBriefingRequest::date),
                                         json::required("timezone", &DayBriefingRequest::timezone),
                                         json::required("localTime", &DayBriefingRequest::localTime),
                                         json::required("profileName", &DayBriefingRequest::profileName),
                                         json::defaulted("tasks", &DayBriefingRequest::tasks),
                                         json::defaulted("overloadWarnings", &DayBriefingRequest::overloadWarnings),
                                         json::optional("utcOffsetMinutes", &DayBriefingRequest::utcOffsetMinutes),
                                         json::optional("weatherLocation", &DayBriefingRequest::weatherLocation),
                                         json::optional("refresh", &DayBriefingRequest::refresh));
};

struct DayBriefingCallout {
    std::string kind{};
    std::string text{};
    // The kind and the id of the reference are separate optionals, and the form does not tie them
    // together. One can be present without the other, so code that follows the reference must test
    // both.
    std::optional<std::string> refKind{};
    std::optional<std::string> refId{};

    bool operator==(const DayBriefingCallout&) const = default;

    static constexpr auto json_form = json::record<DayBriefingCallout>(
        "DayBriefingCallout", json::required("kind", &DayBriefingCallout::kind),
        json::required("text", &DayBriefingCallout::text), json::optional("refKind", &DayBriefingCallout::refKind),
        json::optional("refId", &DayBriefingCallout::refId));
};

struct DayBriefingTopTask {
    std::string id{};
    std::string title{};
    // Declared with a fallback, so an entry without the key counts as not overdue.
    bool overdue = false;

    bool operator==(const DayBriefingTopTask&) const = default;

    static constexpr auto json_form = json::record<DayBriefingTopTask>(
        "DayBriefingTopTask", json::required("id", &DayBriefingTopTask::id),
        json::required("title", &DayBriefingTopTask::title), json::defaulted("overdue", &DayBriefingTopTask::overdue));
};

struct DayBriefingEvent {
    std::string title{};
    // Start and end are kept as text, unparsed. Their format and their order are not checked, so
    // code computing a duration has to parse both and handle an end before the start.
    std::string start{};
    std::string end{};

    bool operator==(const DayBriefingEvent&) const = default;

    static constexpr auto json_form = json::record<DayBriefingEvent>(
        "DayBriefingEvent", json::required("title", &DayBriefingEvent::title),
        json::required("start", &DayBriefingEvent::start), json::required("end", &DayBriefingEvent::end));
};

struct DayBriefingFocusBlock {
    std::string start{};
    std::string end{};
    // Optional, so an unnamed block is distinct from one whose label is the empty string.
    std::optional<std::string> label{};

    bool operator==(const DayBriefingFocusBlock&) const = default;

    static constexpr auto json_form = json::record<DayBriefingFocusBlock>(
        "DayBriefingFocusBlock", json::required("start", &DayBriefingFocusBlock::start),
        json::required("end", &DayBriefingFocusBlock::end), json::optional("label", &DayBriefingFocusBlock::label));
};

struct DayBriefingCharge {
    std::string merchant{};
    // A binary floating-point amount, and the defaulted comparison is exact: a charge computed as
    // 0.1 + 0.2 is not equal to one holding 0.3. No currency is recorded beside it.
    double amount = 0.0;
    std::string date{};

    bool operator==(const DayBriefingCharge&) const = default;

    static constexpr auto json_form = json::record<DayBriefingCharge>(
        "DayBriefingCharge", json::required("merchant", &DayBriefingCharge::merchant),
        json::required("amount", &DayBriefingCharge::amount), json::required("date", &DayBriefingCharge::date));
};

struct DayBriefingWeather {
    std::string summary{};
    double highC = 0.0;
    double lowC = 0.0;
    // Absent means no figure was given, which is not the same as a chance of 0.0. Unlike the
    // weather itself in DayBriefingFacts, the missing value is not marked to be written as null.
    std::optional<double> precipitationChance{};

    bool operator==(const DayBriefingWeather&) const = default;

    static constexpr auto json_form = json::record<DayBriefingWeather>(
        "DayBriefingWeather", json::required("summary", &DayBriefingWeather::summary),
        json::required("highC", &DayBriefingWeather::highC), json::required("lowC", &DayBriefingWeather::lowC),
        json::optional("precipitationChance", &DayBriefingWeather::precipitationChance));
};

// No key here is declared required, so an empty object reads as zero counts, empty lists, no
// weather and no mail count. A zero can therefore mean either that nothing was found or that the
// key was missing.
struct DayBriefingFacts {
    std::uint32_t tasksDueToday = 0;
    std::uint32_t tasksOverdue = 0;
    std::vector<DayBriefingTopTask> topTasks{};
    std::uint32_t habitsDueToday = 0;
    // Nothing keeps this at or below habitsDueToday. Both are unsigned, so subtracting 3 done from
    // 2 due wraps to 4294967295 instead of giving -1; compare the two before subtracting.
    std::uint32_t habitsDoneToday = 0;
    std::vector<DayBriefingEvent> eventsToday{};
    std::vector<DayBriefingFocusBlock> focusBlocks{};
    std::vector<DayBriefingCharge> upcomingCharges{};
    std::optional<DayBriefingWeather> weather{};
    // No value means the count is unknown, while 0 means there are no unread messages; the two
    // must not be merged when shown.
    std::optional<std::uint32_t> unreadEmails{};

    bool operator==(const DayBriefingFacts&) const = default;

    // The last two keys are written as null when there is no value instead of being left out, so a
    // reader finds them in the object either way.
    static constexpr auto json_form = json::record<DayBriefingFacts>(
        "DayBriefingFacts", json::defaulted("tasksDueToday", &DayBriefingFacts::tasksDueToday),
        json::defaulted("tasksOverdue", &DayBriefingFacts::tasksOverdue),
        json::defaulted("topTasks", &DayBriefingFacts::topTasks),
        json::defaulted("habitsDueToday", &DayBriefingFacts::habitsDueToday),
        json::defaulted("habitsDoneToday", &DayBriefingFacts::habitsDoneToday),
        json::defaulted("eventsToday", &DayBriefingFacts::eventsToday),
        json::defaulted("focusBlocks", &DayBriefingFacts::focusBlocks),
        json::defaulted("upcomingCharges", &DayBriefingFacts::upcomingCharges),
        json::optional("weather", &DayBriefingFacts::weather).null_when_absent(),
        json::optional("unreadEmails", &DayBriefingFacts::unreadEmails).null_when_absent());
};

struct DayBriefingResponse {
    std::string date{};
    std::string text{};
    std::string source{};
    std::int64_t generatedAt = 0;
    bool cached = false;
    std::vector<DayBriefingCallout> callouts{};
    // Held by value and declared with a fallback, so a response without facts still has a usable
    // object with zero counts and empty lists. Code reading it needs no presence test here, only
    // for the optionals inside.
    DayBriefingFacts facts{};

    bool operator==(const DayBriefingResponse&) const = default;

    // The date, text, source and time of generation make up the required core. A response holding
    // just these reads as not cached, with no callouts and the initial facts.
    static constexpr auto json_form = json::record<DayBriefingResponse>(
        "DayBriefingResponse", json::required("date", &DayBriefingResponse::date),
        json::required("text", &DayBriefingResponse::text), json::required("source", &DayBriefingResponse::source),
        json::required("generatedAt", &DayBriefingResponse::generatedAt),
        json::defaulted("cached", &DayBriefingResponse::cached),
        json::defaulted("callouts", &DayBriefingResponse::callouts),
        json::defaulted("facts", &DayBriefingResponse::facts));
};

struct FlashcardGenerateRequest {
    json::Value source{};  // taken whole, an explicit null included
    std::optional<std::uint32_t> count{};
    // Can be empty in two ways: the optional has no value, or it holds a JSON value that is itself
    // null. Having a value therefore does not prove that there is a deck object inside.
    std::optional<json::Value> deck{};
    bool includeDeck = false;

    bool operator==(const FlashcardGenerateRequest&) const = default;

    // The deck's inclusion is stated by its own required flag and not implied by whether deck is
    // given. The two members are independent, so all four combinations can be represented.
    static constexpr auto json_form = json::record<FlashcardGenerateRequest>(
        "FlashcardGenerateRequest", json::required("source", &FlashcardGenerateRequest::source),
        json::optional("count", &FlashcardGenerateRequest::count).element_required(),
        json::optional("deck", &FlashcardGenerateRequest::deck).element_required(),
        json::required("includeDeck", &FlashcardGenerateRequest::includeDeck));
};

struct GeneratedDeckMeta {
    std::string name{};
    std::string description{};

    bool operator==(const GeneratedDeckMeta&) const = default;

    static constexpr auto json_form =
        json::record<GeneratedDeckMeta>("GeneratedDeckMeta", json::required("name", &GeneratedDeckMeta::name),
                                        json::defaulted("description", &GeneratedDeckMeta::description));
};

struct GeneratedCardDraft {
    std::string front{};
    std::string back{};
    std::optional<std::string> hint{};
    std::optional<std::string> example{};

    bool operator==(const GeneratedCardDraft&) const = default;

    // Both sides of the card are required, while a missing hint or example is written as null, so
    // the written card has the same four keys with or without them.
    static constexpr auto json_form =
        json::record<GeneratedCardDraft>("GeneratedCardDraft", json::required("front", &GeneratedCardDraft::front),
                                         json::required("back", &GeneratedCardDraft::back),
                                         json::optional("hint", &GeneratedCardDraft::hint).null_when_absent(),
                                         json::optional("example", &GeneratedCardDraft::example).null_when_absent());
};

struct FlashcardGenerateResponse {
    // Test for presence before use: a response may bring cards without any deck details, and it is
    // then written with a null deck.
    std::optional<GeneratedDeckMeta> deck{};
    // Falls back to an empty list, so a response that reads successfully may still hold no cards.
    std::vector<GeneratedCardDraft> cards{};

    bool operator==(const FlashcardGenerateResponse&) const = default;

    static constexpr auto json_form = json::record<FlashcardGenerateResponse>(
        "FlashcardGenerateResponse", json::optional("deck", &FlashcardGenerateResponse::deck).null_when_absent(),
        json::defaulted("cards", &FlashcardGenerateResponse::cards));
};

struct UserProfileRevisionRequest {
    // Uses whole ChatTurn values, so tool calls and attachment descriptions go along with the
    // text. The key is required, while the list itself may be empty.
    std::vector<ChatTurn> recentTurns{};

    bool operator==(const UserProfileRevisionRequest&) const = default;

    static constexpr auto json_form = json::record<UserProfileRevisionRequest>(
        "UserProfileRevisionRequest", json::required("recentTurns", &UserProfileRevisionRequest::recentTurns));
};

// Read only to check the service's answer; the command answers null.
struct UserProfileRevisionResponse {
    bool changed = false;
    std::int64_t generatedAt = 0;
    std::string profile{};

    bool operator==(const UserProfileRevisionResponse&) const = default;

    // A reply may leave out the profile text, for example when it has only to say that changed is
    // false. An empty profile therefore cannot tell a missing key from an empty text.
    static constexpr auto json_form = json::record<UserProfileRevisionResponse>(
        "UserProfileRevisionResponse", json::required("changed", &UserProfileRevisionResponse::changed),
        json::required("generatedAt", &UserProfileRevisionResponse::generatedAt),
        json::defaulted("profile", &UserProfileRevisionResponse::profile));
};

}  // namespace records
