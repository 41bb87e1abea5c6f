/*
 * Declares sample types with the JSON form for each of them. A struct carries its form as a static
 * json_form member, while enums and std::variant aliases, which cannot hold one, get a free
 * json_form function chosen by its std::type_identity argument. These functions sit in namespace
 * sample, where argument-dependent lookup finds them through the enum or the variant's
 * alternatives. A struct's form follows the fields it points to, because an in-class static
 * initializer sees just the members above it. Keys are written in the order the form lists them.
 */
#pragma once
// Small records and enums that exercise every kind of key and form.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "json/form.hpp"
#include "json/value.hpp"

namespace sample {

// Item::blocks maps names to these, so a record also appears as a map value:
// {"d":{"id":"b","count":3}}.
struct IdRef {
    std::string id;
    std::int64_t count = 0;
    static constexpr auto json_form =
        json::record<IdRef>("IdRef", json::required("id", &IdRef::id), json::required("count", &IdRef::count));
};

// A present Reminders with no field set is written with three nulls, as null_when_absent keeps
// each key; plain optional keys are left out instead.
struct Reminders {
    std::optional<std::vector<std::int64_t>> leadMinutes;
    std::optional<std::int64_t> escalateEveryMinutes;
    std::optional<std::string> style;
    static constexpr auto json_form = json::record<Reminders>(
        "Reminders", json::optional("leadMinutes", &Reminders::leadMinutes).null_when_absent(),
        json::optional("escalateEveryMinutes", &Reminders::escalateEveryMinutes).null_when_absent(),
        json::optional("style", &Reminders::style).null_when_absent());
};

enum class Status { todo, in_progress, done };
// Names pair with enumerators by position: Status::done has value 2 and takes the third name.
// Reordering the enum alone would change the JSON of its values.
constexpr auto json_form(std::type_identity<Status>)
{
    return json::enumeration<Status>("todo", "in_progress", "done");
}

enum class Style { card, chat };
constexpr auto json_form(std::type_identity<Style>) { return json::enumeration<Style>("card", "chat"); }

enum class Mode { soft, medium, hard };
constexpr auto json_form(std::type_identity<Mode>) { return json::enumeration<Mode>("soft", "medium", "hard"); }

enum class Frame { ready, done, unknown };
constexpr auto json_form(std::type_identity<Frame>)
{
    // The two names cover ready and done; unknown has no JSON name of its own, so it stays after
    // the named enumerators.
    return json::enumeration<Frame>("ready", "done").with_fallback(Frame::unknown);
}

// A task-like record: required keys after optional ones, defaults, a
// lenient enum, a list, a map and raw JSON.
struct Item {
    std::string id;
    std::string title;
    std::string description;
    Status status = Status::todo;
    std::optional<std::string> categoryId;
    std::optional<Reminders> reminders;
    std::optional<bool> done;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::vector<std::string> tags;
    std::optional<json::Value> share;
    double weight = 1.0;
    std::map<std::string, IdRef> blocks;
    std::optional<std::string> legacy;
    // Lenient like status, but optional: an absent mode leaves no key, whereas status has a value
    // to write from the start.
    std::optional<Mode> mode;
    // description, tags and weight are written even at their defaults, while an empty blocks
    // leaves no key. legacy is read_only: a value set in memory does not reach the output.
    // createdAt is required yet follows optional keys, so its place shifts with what is present.
    static constexpr auto json_form = json::record<Item>(
        "Item", json::required("id", &Item::id), json::required("title", &Item::title),
        json::defaulted("description", &Item::description), json::lenient("status", &Item::status),
        json::optional("categoryId", &Item::categoryId), json::optional("reminders", &Item::reminders),
        json::optional("done", &Item::done), json::required("createdAt", &Item::createdAt),
        json::required("updatedAt", &Item::updatedAt), json::defaulted("tags", &Item::tags),
        json::optional("share", &Item::share), json::defaulted("weight", &Item::weight),
        json::defaulted("blocks", &Item::blocks).omit_when_empty(), json::optional("legacy", &Item::legacy).read_only(),
        json::lenient("mode", &Item::mode).omit_when_absent());
};

// None of the keys is required. shortcut and speed start from values other than empty or zero, so
// a kept initializer can be told from a cleared field.
struct Settings {
    std::string languageHint;
    std::string shortcut = "Control+Alt+Space";
    double speed = 1.0;
    static constexpr auto json_form = json::record_defaulted<Settings>(
        "Settings", json::defaulted("languageHint", &Settings::languageHint),
        json::defaulted("shortcut", &Settings::shortcut), json::defaulted("speed", &Settings::speed));
};

struct Pair {
    std::string name;
    std::optional<std::string> note;
    static constexpr auto json_form = json::record<Pair>("Pair", json::required("name", &Pair::name),
                                                         json::optional("note", &Pair::note).element_required());
};

struct Step {
    std::string text;
    std::optional<std::string> tool;
    std::optional<std::string> args;
    static constexpr auto json_form =
        json::record<Step>("Step", json::required("text", &Step::text), json::optional("tool", &Step::tool),
                           json::optional("args", &Step::args));
};

struct ReasoningSegment {
    std::vector<Step> steps;
    static constexpr auto json_form = json::variant_record<ReasoningSegment>(
        "Segment::Reasoning", json::defaulted("steps", &ReasoningSegment::steps));
};
struct TextSegment {
    std::string text;
    static constexpr auto json_form =
        json::variant_record<TextSegment>("Segment::Text", json::required("text", &TextSegment::text));
};
using Segment = std::variant<ReasoningSegment, TextSegment>;
constexpr auto json_form(std::type_identity<Segment>)
{
    // The alternatives carry no type, so their order has to match the variant's: "reasoning"
    // belongs to ReasoningSegment and "text" to TextSegment. The tag is stored under the key kind.
    return json::internally_tagged<Segment>("Segment", "kind", json::alternative("reasoning"),
                                            json::alternative("text"));
}

struct Note {
    std::string id;
    std::string title;
    std::uint32_t age = 0;
    static constexpr auto json_form =
        json::record<Note>("Note", json::required("id", &Note::id), json::required("title", &Note::title),
                           json::required("age", &Note::age));
};

struct Delta {
    std::string text;
    static constexpr auto json_form = json::variant_record<Delta>("Event::Delta", json::required("text", &Delta::text));
};
struct Tool {
    std::string name;
    std::string toolName;
    static constexpr auto json_form =
        json::variant_record<Tool>("Event::Tool", json::defaulted("name", &Tool::name),
                                   json::defaulted("toolName", &Tool::toolName).also_accepts("tool_name"));
};
struct Ids {
    std::vector<Note> notes;
    static constexpr auto json_form = json::variant_record<Ids>("Event::Ids", json::required("notes", &Ids::notes));
};
// Has no fields, so an event that lands here keeps neither its tag nor its other keys.
struct Unknown {
    static constexpr auto json_form = json::record<Unknown>("Unknown");
};
using Event = std::variant<Delta, Tool, Ids, Unknown>;
constexpr auto json_form(std::type_identity<Event>)
{
    // Four tags lead to Tool. catch_all comes last to line up with Unknown; StrictEvent has no
    // such entry and lists fewer tags for Tool.
    return json::internally_tagged<Event>("Event", "kind", json::alternative("delta"),
                                          json::alternative("tool", "tool_call", "tool_start", "tool_use"),
                                          json::alternative("ids"), json::catch_all());
}
using StrictEvent = std::variant<Delta, Tool, Ids>;
constexpr auto json_form(std::type_identity<StrictEvent>)
{
    return json::internally_tagged<StrictEvent>("StrictEvent", "kind", json::alternative("delta"),
                                                json::alternative("tool", "tool_call"), json::alternative("ids"));
}

struct Single {
    std::string parentObjectId;
    std::uint32_t index = 0;
    static constexpr auto json_form = json::record<Single>(
        "Single", json::required("parentObjectId", &Single::parentObjectId), json::required("index", &Single::index));
};
struct Whole {
    std::uint32_t chunks = 0;
    static constexpr auto json_form = json::record<Whole>("Whole", json::required("chunks", &Whole::chunks));
};
using Chunk = std::variant<Single, Whole>;
// No tag tells the two apart, so their keys must: {"chunks":3} lacks both keys that Single
// requires.
constexpr auto json_form(std::type_identity<Chunk>) { return json::untagged<Chunk>("Chunk"); }

// A run of keys declared once and spliced into two records at different places.
template <class T>
constexpr auto audit_tail()
{
    // T needs ownerId and revision declared above its json_form. Card splices the run between id
    // and legacy, Shelf puts it before id.
    return json::fields(json::optional("ownerId", &T::ownerId), json::defaulted("revision", &T::revision));
}
struct Card {
    std::string id;
    std::optional<std::string> ownerId;
    std::int64_t revision = 0;
    std::optional<std::string> legacy;
    static constexpr auto json_form = json::record<Card>("Card", json::required("id", &Card::id), audit_tail<Card>(),
                                                         json::optional("legacy", &Card::legacy).read_only());
};
struct Shelf {
    std::optional<std::string> ownerId;
    std::int64_t revision = 0;
    std::string id;
    static constexpr auto json_form =
        json::record<Shelf>("Shelf", audit_tail<Shelf>(), json::required("id", &Shelf::id));
};

// Records that keep their undeclared keys.
struct Notice {
    std::string id;
    std::optional<std::string> toolName;
    // rest names no key: this object holds the undeclared ones. It starts as an empty object,
    // ready to take keys.
    json::Value extra = json::Value::object();
    static constexpr auto json_form = json::record<Notice>(
        "Notice", json::required("id", &Notice::id),
        json::optional("toolName", &Notice::toolName).also_accepts("tool_name"), json::rest(&Notice::extra));
};
struct Call {
    std::string id;
    // Default-constructed, unlike Notice::extra, which starts as an empty object.
    json::Value extra;
    static constexpr auto json_form =
        json::variant_record<Call>("Signal::Call", json::required("id", &Call::id), json::rest(&Call::extra));
};
using Signal = std::variant<Delta, Call>;
constexpr auto json_form(std::type_identity<Signal>)
{
    // Delta is shared with Event, so its form keeps the name Event::Delta here too.
    return json::internally_tagged<Signal>("Signal", "kind", json::alternative("delta"),
                                           json::alternative("call", "tool_call"));
}

}  // namespace sample
