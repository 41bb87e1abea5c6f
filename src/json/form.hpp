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
  constexpr Field also_accepts(std::string_view other_spelling) const {
    Field copy = *this;
    copy.alias = other_spelling;
    return copy;
  }
  constexpr Field element_required() const {
    Field copy = *this;
    copy.element_may_be_missing = false;
    return copy;
  }

 private:
  constexpr Field with_write(WriteRule rule) const {
    Field copy = *this;
    copy.write = rule;
    return copy;
  }
};

template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member) {
  return {key, member, Presence::required, WriteRule::always, false};
}
template <class R, class M>
constexpr Field<R, M> optional(std::string_view key, M R::*member) {
  return {key, member, Presence::optional, WriteRule::omit_when_absent, true};
}
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
  return {key, member, Presence::defaulted, WriteRule::always, true};
}
template <class R, class M>
constexpr Field<R, M> lenient(std::string_view key, M R::*member) {
  return {key, member, Presence::lenient, WriteRule::always, true};
}

enum class RecordNaming : std::uint8_t { plain, variant };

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
};

template <class R, class... Fields>
constexpr RecordForm<R, Fields...> record(std::string_view name, Fields... fields) {
  static_assert((std::is_same_v<typename Fields::record_type, R> && ...), "every key must belong to the record");
  return {name, RecordNaming::plain, false, {fields...}, {fields.key...}, {fields.alias...}};
}
template <class R, class... Fields>
constexpr RecordForm<R, Fields...> record_defaulted(std::string_view name, Fields... fields) {
  return {name, RecordNaming::plain, true, {fields...}, {fields.key...}, {fields.alias...}};
}
template <class R, class... Fields>
constexpr RecordForm<R, Fields...> variant_record(std::string_view name, Fields... fields) {
  return {name, RecordNaming::variant, false, {fields...}, {fields.key...}, {fields.alias...}};
}

template <class E, std::size_t N>
struct EnumForm {
  using type = E;
  std::array<std::string_view, N> spellings;
  bool has_fallback = false;
  E fallback{};

  constexpr EnumForm with_fallback(E value) const {
    EnumForm copy = *this;
    copy.has_fallback = true;
    copy.fallback = value;
    return copy;
  }
};

template <class E, class... Spellings>
constexpr EnumForm<E, sizeof...(Spellings)> enumeration(Spellings... spellings) {
  static_assert(std::is_enum_v<E>);
  return {{std::string_view(spellings)...}};
}

template <std::size_t N>
struct Alternative {
  std::array<std::string_view, N> spellings;
  bool catch_all = false;
};

template <class... Spellings>
constexpr Alternative<sizeof...(Spellings)> alternative(Spellings... spellings) {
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
                                                            Alternatives... alternatives) {
  static_assert(sizeof...(Alternatives) == std::variant_size_v<V>, "one alternative per variant type");
  return {name, tag, {alternatives...}};
}

template <class V>
struct UntaggedForm {
  using type = V;
  std::string_view name;
};

template <class V>
constexpr UntaggedForm<V> untagged(std::string_view name) {
  return {name};
}

// Where a type's declaration is found: a static member `json_form`, or a free
// function `json_form(std::type_identity<T>)` found by argument-dependent lookup.
template <class T>
concept has_member_form = requires { T::json_form; };
template <class T>
concept has_free_form = requires { json_form(std::type_identity<T>{}); };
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
