#pragma once
// Declaring how a type looks in JSON. One declaration per type drives every
// reader (JSON text, json::Value, buffered value) and both writers (text and
// json::Value), so a key is spelled once.
//
// Records: a static member `json_form`, keys in declaration order (which is
// also the order of the array form and of the written object):
//
//   struct TaskOverlay {
//     std::string id;
//     std::optional<std::string> categoryId;
//     std::optional<TaskReminders> reminders;
//     std::int64_t createdAt = 0;
//     std::int64_t updatedAt = 0;
//     static constexpr auto json_form = json::record<TaskOverlay>("TaskOverlay",
//         json::required("id", &TaskOverlay::id),
//         json::optional("categoryId", &TaskOverlay::categoryId),
//         json::optional("reminders", &TaskOverlay::reminders).null_when_absent(),
//         json::defaulted("createdAt", &TaskOverlay::createdAt),
//         json::defaulted("updatedAt", &TaskOverlay::updatedAt));
//   };
//
// Kinds of key:
//   required   absent: "missing field"; the array form may not stop before it.
//   optional   absent: the member's default (none for std::optional, null for
//              json::Value); null gives none. The array form may stop before
//              it unless `.element_required()`. Left out of written objects
//              when absent unless `.null_when_absent()`.
//   defaulted  absent: the value the member has in a default-constructed
//              record (its initializer); null is a type error like any other.
//   lenient    an enum (or optional enum) read from a string or null; null, ""
//              and unknown spellings keep the default; other JSON kinds fail
//              expecting "a string".
// Writing modifiers: `.null_when_absent()`, `.omit_when_absent()` (for a
// lenient optional enum), `.omit_when_empty()` (empty
// container, none, zero or false), `.read_only()` (read, never written).
// `.also_accepts("tool_name")` lets the readers take a second spelling of a
// key (given both, the record fails with "duplicate field" naming the key).
//
// A run of keys shared by several records is declared once and spliced in
// where it stands; its keys keep their positions in the array form:
//
//   template <class T>
//   constexpr auto share_tail() {
//     return json::fields(json::optional("ownerId", &T::ownerId), json::optional("share", &T::share));
//   }
//   ... json::record<Note>("Note", json::required("id", &Note::id), share_tail<Note>());
//
// `json::rest(&T::extra)` names a json::Value member that keeps every
// undeclared key of the object form (a repeated key keeps its last value) and
// is written back out after the declared keys, in key order, leaving out any
// key that a declared key or the enclosing family's tag writes already. A
// record with such a member has no array form: an array is a type error.
//
// `json::record_defaulted<T>(...)` declares a record defaulted as a whole;
// `json::variant_record<T>("TurnSegment::Text", ...)` names a member of a
// tagged family ("struct variant TurnSegment::Text").
//
// Enums: a free function found by argument-dependent lookup, spellings in the
// order of the enumerators (which must count from 0):
//
//   enum class NudgeStyle { card, chat };
//   constexpr auto json_form(std::type_identity<NudgeStyle>) {
//     return json::enumeration<NudgeStyle>("card", "chat");
//   }
//   // .with_fallback(E::unknown): an unknown spelling gives that enumerator.
//
// Internally tagged and untagged enums over std::variant (alternatives in
// the order of the variant's types):
//
//   using TurnSegment = std::variant<ReasoningSegment, TextSegment>;
//   constexpr auto json_form(std::type_identity<TurnSegment>) {
//     return json::internally_tagged<TurnSegment>("TurnSegment", "kind",
//         json::alternative("reasoning"), json::alternative("text"));
//   }
//   // json::alternative("tool", "tool_call") takes aliases; the first spelling
//   // is the one written. json::catch_all() marks an alternative chosen for
//   // any unknown tag. json::untagged<V>("SyncChunkMetadata") tries each
//   // alternative in turn.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/value.hpp"

namespace json {

enum class Presence : std::uint8_t { required, optional, defaulted, lenient };
enum class WriteRule : std::uint8_t { always, omit_when_absent, omit_when_empty, never };

template <class R, class M>
struct Field {
    using record_type = R;
    using member_type = M;

    std::string_view key;
    M R::*member;
    Presence presence;
    WriteRule write;
    bool element_may_be_missing;
    std::string_view alias{};  // a second spelling the readers accept for the key

    constexpr Field null_when_absent() const { return with_write(WriteRule::always); }
    constexpr Field omit_when_absent() const { return with_write(WriteRule::omit_when_absent); }
    constexpr Field omit_when_empty() const { return with_write(WriteRule::omit_when_empty); }
    constexpr Field read_only() const { return with_write(WriteRule::never); }
    constexpr Field also_accepts(std::string_view other_spelling) const
    {
        Field copy = *this;
        copy.alias = other_spelling;
        return copy;
    }
    constexpr Field element_required() const
    {
        Field copy = *this;
        copy.element_may_be_missing = false;
        return copy;
    }

private:
    constexpr Field with_write(WriteRule rule) const
    {
        Field copy = *this;
        copy.write = rule;
        return copy;
    }
};

template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member)
{
    return {key, member, Presence::required, WriteRule::always, false};
}
template <class R, class M>
constexpr Field<R, M> optional(std::string_view key, M R::*member)
{
    return {key, member, Presence::optional, WriteRule::omit_when_absent, true};
}
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member)
{
    return {key, member, Presence::defaulted, WriteRule::always, true};
}
template <class R, class M>
constexpr Field<R, M> lenient(std::string_view key, M R::*member)
{
    return {key, member, Presence::lenient, WriteRule::always, true};
}

enum class RecordNaming : std::uint8_t { plain, variant };

// Keys declared once and spliced into a record's declaration at their place.
template <class... Fields>
struct FieldRun {
    std::tuple<Fields...> fields;
};

template <class... Fields>
constexpr FieldRun<Fields...> fields(Fields... run)
{
    return {{run...}};
}

// The member that keeps the undeclared keys of the object form.
template <class R>
struct RestMember {
    using record_type = R;
    Value R::*member;
};

template <class R>
constexpr RestMember<R> rest(Value R::*member)
{
    return {member};
}

template <class R, class... Fields>
struct RecordForm {
    using type = R;
    static constexpr std::size_t size = sizeof...(Fields);
    std::string_view name;
    RecordNaming naming;
    bool defaulted_whole;
    std::tuple<Fields...> fields;
    std::array<std::string_view, sizeof...(Fields)> keys;
    std::array<std::string_view, sizeof...(Fields)> aliases;
    Value R::*rest = nullptr;  // none: undeclared keys are skipped
};

namespace detail {

template <class R, class M>
constexpr std::tuple<Field<R, M>> spliced(const Field<R, M>& field)
{
    return {field};
}
template <class... Fields>
constexpr std::tuple<Fields...> spliced(const FieldRun<Fields...>& run)
{
    return run.fields;
}
template <class R>
constexpr std::tuple<> spliced(const RestMember<R>&)
{
    return {};
}

template <class Part>
inline constexpr bool is_rest_member = false;
template <class R>
inline constexpr bool is_rest_member<RestMember<R>> = true;

template <class R, class... Parts>
constexpr Value R::*rest_among([[maybe_unused]] const Parts&... parts)
{
    static_assert((is_rest_member<Parts> + ... + 0) <= 1, "a record keeps its undeclared keys in one member");
    Value R::*found = nullptr;
    (
        [&] {
            if constexpr (is_rest_member<Parts>)
                found = parts.member;
        }(),
        ...);
    return found;
}

template <class R, class... Fields>
constexpr RecordForm<R, Fields...> make_record(std::string_view name, RecordNaming naming, bool defaulted_whole,
                                               const std::tuple<Fields...>& fields, Value R::*rest)
{
    static_assert((std::is_same_v<typename Fields::record_type, R> && ...), "every key must belong to the record");
    return std::apply(
        [&](const auto&... field) {
            return RecordForm<R, Fields...>{name, naming, defaulted_whole, fields, {field.key...}, {field.alias...},
                                            rest};
        },
        fields);
}

template <class R, class... Parts>
constexpr auto record_of_parts(std::string_view name, RecordNaming naming, bool defaulted_whole, const Parts&... parts)
{
    return make_record<R>(name, naming, defaulted_whole, std::tuple_cat(spliced(parts)...), rest_among<R>(parts...));
}

}  // namespace detail

// Each part is a key (json::required, ...), a run of keys (json::fields) or
// the rest member (json::rest).
template <class R, class... Parts>
constexpr auto record(std::string_view name, Parts... parts)
{
    return detail::record_of_parts<R>(name, RecordNaming::plain, false, parts...);
}
template <class R, class... Parts>
constexpr auto record_defaulted(std::string_view name, Parts... parts)
{
    return detail::record_of_parts<R>(name, RecordNaming::plain, true, parts...);
}
template <class R, class... Parts>
constexpr auto variant_record(std::string_view name, Parts... parts)
{
    return detail::record_of_parts<R>(name, RecordNaming::variant, false, parts...);
}

template <class E, std::size_t N>
struct EnumForm {
    using type = E;
    std::array<std::string_view, N> spellings;
    bool has_fallback = false;
    E fallback{};

    constexpr EnumForm with_fallback(E value) const
    {
        EnumForm copy = *this;
        copy.has_fallback = true;
        copy.fallback = value;
        return copy;
    }
};

template <class E, class... Spellings>
constexpr EnumForm<E, sizeof...(Spellings)> enumeration(Spellings... spellings)
{
    static_assert(std::is_enum_v<E>);
    return {{std::string_view(spellings)...}};
}

template <std::size_t N>
struct Alternative {
    std::array<std::string_view, N> spellings;
    bool catch_all = false;
};

template <class... Spellings>
constexpr Alternative<sizeof...(Spellings)> alternative(Spellings... spellings)
{
    return {{std::string_view(spellings)...}};
}
constexpr Alternative<0> catch_all() { return {{}, true}; }

template <class V, class... Alternatives>
struct TaggedForm {
    using type = V;
    std::string_view name;
    std::string_view tag;
    std::tuple<Alternatives...> alternatives;
};

template <class V, class... Alternatives>
constexpr TaggedForm<V, Alternatives...> internally_tagged(std::string_view name, std::string_view tag,
                                                           Alternatives... alternatives)
{
    static_assert(sizeof...(Alternatives) == std::variant_size_v<V>, "one alternative per variant type");
    return {name, tag, {alternatives...}};
}

template <class V>
struct UntaggedForm {
    using type = V;
    std::string_view name;
};

template <class V>
constexpr UntaggedForm<V> untagged(std::string_view name)
{
    return {name};
}

// Where a type's declaration is found: a static member `json_form`, or a free
// function `json_form(std::type_identity<T>)` found by argument-dependent lookup.
template <class T>
concept has_member_form = requires
{
    T::json_form;
};
template <class T>
concept has_free_form = requires
{
    json_form(std::type_identity<T>{});
};
template <class T>
concept declared = has_member_form<T> || has_free_form<T>;

// The declaration of T, as a constant.
template <class T>
struct FormOf;
template <has_member_form T>
struct FormOf<T> {
    static constexpr auto value = T::json_form;
};
template <class T>
    requires(!has_member_form<T> && has_free_form<T>)
struct FormOf<T> {
    static constexpr auto value = json_form(std::type_identity<T>{});
};

}  // namespace json
