/*
 * Gives both forms the same set of free functions, so a template written over a `Tree` type picks
 * the right one by overload. A caller asks `kind` first and then uses the accessor that matches
 * it, since the accessors don't check the kind themselves. Nothing here holds state: containers
 * are walked by `size` and `item` or by `for_each_member`, and `describe` and `invalid_type` turn
 * a value into error text.
 */
#pragma once
// One view over the two in-memory JSON forms, so that every tree reader is
// written once: json::Value (members in key order, each key once) and the
// buffered value (members in source order, repeats kept).
#include <cstdint>
#include <string>

#include "json/buffered.hpp"
#include "json/error.hpp"
#include "json/value.hpp"

namespace json::tree {

using Kind = Buffered::Kind;

inline Kind kind(const Buffered& value) { return value.kind; }
inline Kind kind(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::boolean:
        return Kind::boolean;
    case Value::value_t::number_unsigned:
        return Kind::unsigned_integer;
    case Value::value_t::number_integer:
        // The sign decides, not the stored type: a 5 held as signed is reported as
        // unsigned_integer, and only a value such as -5 as signed_integer.
        return value.get<std::int64_t>() < 0 ? Kind::signed_integer : Kind::unsigned_integer;
    case Value::value_t::number_float:
        return Kind::floating;
    case Value::value_t::string:
        return Kind::string;
    case Value::value_t::array:
        return Kind::array;
    case Value::value_t::object:
        return Kind::object;
    default:
        // Null lands here, along with any type not listed above.
        return Kind::null;
    }
}

inline bool boolean(const Buffered& value) { return value.boolean; }
inline bool boolean(const Value& value) { return value.get<bool>(); }
inline std::uint64_t unsigned_integer(const Buffered& value) { return value.u; }
inline std::uint64_t unsigned_integer(const Value& value)
{
    // A non-negative number may still be stored as signed, so it is fetched as such and cast. The
    // cast keeps the value only because `kind` reports negatives as signed_integer; -1 would wrap
    // to the largest 64-bit value.
    return value.is_number_unsigned() ? value.get<std::uint64_t>()
                                      : static_cast<std::uint64_t>(value.get<std::int64_t>());
}
inline std::int64_t signed_integer(const Buffered& value) { return value.i; }
inline std::int64_t signed_integer(const Value& value) { return value.get<std::int64_t>(); }
inline double floating(const Buffered& value) { return value.f; }
inline double floating(const Value& value) { return value.get<double>(); }
inline const std::string& string(const Buffered& value) { return value.string; }
inline const std::string& string(const Value& value) { return value.get_ref<const std::string&>(); }
inline std::size_t size(const Buffered& value)
{
    // Repeated keys count each time: {"a":1,"a":2} gives 2 here, but 1 as a json::Value.
    return value.kind == Kind::array ? value.items.size() : value.members.size();
}
inline std::size_t size(const Value& value) { return value.size(); }
// The index isn't checked here; keep it below `size(value)`.
inline const Buffered& item(const Buffered& value, std::size_t index) { return value.items[index]; }
inline const Value& item(const Value& value, std::size_t index) { return value[index]; }

// Calls visit(key, member) for each member in the form's order; stops at the
// first failure and returns it.
template <class Visit>
ReadStatus for_each_member(const Buffered& value, Visit&& visit)
{
    for (const auto& [key, member] : value.members) {
        if (auto status = visit(std::string_view(key), member); !status)
            return status;
    }
    return {};
}
template <class Visit>
ReadStatus for_each_member(const Value& value, Visit&& visit)
{
    for (const auto& [key, member] : value.items()) {
        if (auto status = visit(std::string_view(key), member); !status)
            return status;
    }
    return {};
}

template <class Tree>
std::string describe(const Tree& value)
{
    switch (kind(value)) {
    case Kind::null:
        // Before `::` only namespaces and types are looked up, so `describe` here isn't this
        // function template.
        return describe::null();
    case Kind::boolean:
        return describe::boolean(boolean(value));
    case Kind::unsigned_integer:
        return describe::integer(unsigned_integer(value));
    case Kind::signed_integer:
        return describe::integer(signed_integer(value));
    case Kind::floating:
        return describe::floating(floating(value));
    case Kind::string:
        return describe::string(string(value));
    case Kind::array:
        return describe::sequence();
    case Kind::object:
        return describe::map();
    }
    return describe::null();
}

template <class Tree>
Failure invalid_type(const Tree& value, std::string_view expected)
{
    // The `json::` is needed: unqualified, the name would find this template instead of the one
    // taking a description.
    return json::invalid_type(describe(value), expected);
}

inline Buffered to_buffered(const Value& value) { return Buffered::from_value(value); }
inline Value to_value(const Buffered& value) { return value.to_value(); }
// Already in the wanted form, so the argument itself is returned without a copy and must outlive
// the result.
inline const Value& to_value(const Value& value) { return value; }
inline const Buffered& to_buffered(const Buffered& value) { return value; }

template <class Tree>
inline constexpr bool is_buffered = std::is_same_v<Tree, Buffered>;

}  // namespace json::tree
