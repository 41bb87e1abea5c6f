/*
 * Each codec offers the same static functions (expecting, read, read_tree, write, to_value), so a
 * container handles its elements through Codec<U> without knowing what U is. Reading from text
 * returns false and leaves the error in the reader; reading from a tree returns a ReadStatus that
 * carries it. A text reader looks at the first character past the blanks before consuming
 * anything, so a wrong type is reported at the value itself. After any failure the output may be
 * partly written and must not be used. read_whole wraps a codec for a complete text. The headers
 * included at the end come last because they build on the declarations here.
 */
#pragma once
// The typed readers and writers, one Codec<T> per type: from JSON text (one
// pass, no intermediate tree), from a tree (json::Value or buffered value),
// to text and to json::Value. Declared types (form.hpp) get theirs from
// their declaration; the rest are the scalar, optional, list and map types.
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "json/buffered.hpp"
#include "json/error.hpp"
#include "json/form.hpp"
#include "json/format.hpp"
#include "json/text_reader.hpp"
#include "json/tree.hpp"
#include "json/value.hpp"

namespace json {

// Left undefined on purpose of type checking: a type with no specialisation fails to compile where
// its codec is used.
template <class T>
struct Codec;

namespace detail {

inline bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// Reads the number ahead, or fails naming `expected` as a type error.
inline bool read_number_ahead(TextReader& reader, Number& number, std::string_view expected)
{
    // The character is only looked at until it is known to start a number. The minus is then
    // eaten, because read_number takes the sign as a flag and expects to stand at the digits.
    int c = reader.skip_blanks();
    if (c == TextReader::end_of_text)
        return reader.fail_ahead("EOF while parsing a value");
    if (!starts_number(c))
        return reader.fail_type_ahead(expected);
    bool negative = c == '-';
    if (negative)
        reader.eat();
    return reader.read_number(negative, number);
}

template <class T>
inline constexpr bool is_optional = false;
template <class U>
inline constexpr bool is_optional<std::optional<U>> = true;

// Only an optional without a value or a null Value counts as absent. A zero, a false or an empty
// string is a present value here, unlike in is_empty.
template <class M>
bool is_absent(const M& value)
{
    if constexpr (is_optional<M>) {
        return !value.has_value();
    } else if constexpr (std::is_same_v<M, Value>) {
        return value.is_null();
    } else {
        return false;
    }
}

// The optional test comes first, so an optional that holds 0 is not empty although a plain 0 is.
// Types that match no branch are never empty.
template <class M>
bool is_empty(const M& value)
{
    if constexpr (is_optional<M>) {
        return !value.has_value();
    } else if constexpr (std::is_same_v<M, bool>) {
        return !value;
    } else if constexpr (std::is_arithmetic_v<M>) {
        return value == M{};
    } else if constexpr (requires { value.empty(); }) {
        return value.empty();
    } else {
        return false;
    }
}

// These traits tell which declaration template a form is an instance of. They match unqualified
// types only, so a const form type would answer false to all of them.
template <class F>
inline constexpr bool is_record_form = false;
template <class R, class... Fields>
inline constexpr bool is_record_form<RecordForm<R, Fields...>> = true;
template <class F>
inline constexpr bool is_enum_form = false;
template <class E, std::size_t N>
inline constexpr bool is_enum_form<EnumForm<E, N>> = true;
template <class F>
inline constexpr bool is_tagged_form = false;
template <class V, class... A>
inline constexpr bool is_tagged_form<TaggedForm<V, A...>> = true;
template <class F>
inline constexpr bool is_untagged_form = false;
template <class V>
inline constexpr bool is_untagged_form<UntaggedForm<V>> = true;

// The decltype of a constant includes its const, which is removed here so that the traits above
// can match.
template <class T>
using form_type = std::remove_cv_t<decltype(FormOf<T>::value)>;

// Chosen by size and sign, not by the type's own name, so two distinct 64-bit signed types both
// give "i64". The name ends up in error texts.
template <class I>
constexpr std::string_view integer_name()
{
    if constexpr (std::is_signed_v<I>) {
        if constexpr (sizeof(I) == 1)
            return "i8";
        else if constexpr (sizeof(I) == 2)
            return "i16";
        else if constexpr (sizeof(I) == 4)
            return "i32";
        else
            return "i64";
    } else {
        if constexpr (sizeof(I) == 1)
            return "u8";
        else if constexpr (sizeof(I) == 2)
            return "u16";
        else if constexpr (sizeof(I) == 4)
            return "u32";
        else
            return "u64";
    }
}

}  // namespace detail

// ---------------------------------------------------------------- scalars

template <>
struct Codec<bool> {
    static std::string expecting() { return "a boolean"; }
    static bool read(TextReader& reader, bool& out)
    {
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c == 't' || c == 'f') {
            // Set from the first letter, before the rest is checked: for "tru" out is already true
            // when read_literal fails.
            out = c == 't';
            return reader.read_literal(c);
        }
        return reader.fail_type_ahead(expecting());
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, bool& out)
    {
        if (tree::kind(value) != tree::Kind::boolean)
            return tree::invalid_type(value, expecting());
        out = tree::boolean(value);
        return {};
    }
    static void write(TextWriter& out, bool value) { out.raw(value ? "true" : "false"); }
    static Value to_value(bool value) { return value; }
};

// Numbers are handled at 64 bits and narrowed only after a range check. std::integral also holds
// for bool, which has its own codec above, so the constraint leaves it out.
template <class I>
    requires(std::integral<I> && !std::same_as<I, bool>)
struct Codec<I> {
    static std::string expecting() { return std::string(detail::integer_name<I>()); }

    // Both sides are unsigned 64-bit values, so the comparison converts nothing. For an 8-bit
    // signed target the limit is 127: 127 fits and 128 does not.
    static bool fits(std::uint64_t value) { return value <= static_cast<std::uint64_t>(std::numeric_limits<I>::max()); }
    static bool fits(std::int64_t value)
    {
        // The sign is tested before the cast, because -1 cast to unsigned becomes the largest
        // 64-bit value, which a u64 target would accept.
        if constexpr (std::is_unsigned_v<I>) {
            return value >= 0 && fits(static_cast<std::uint64_t>(value));
        } else {
            return value >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
                   value <= static_cast<std::int64_t>(std::numeric_limits<I>::max());
        }
    }
    // Leaves out untouched when the value does not fit: 300 for a u8 gives an error that names 300
    // and expects u8.
    template <class V>
    static ReadStatus accept(V value, I& out)
    {
        if (!fits(value))
            return invalid_value(describe::integer(value), expecting());
        out = static_cast<I>(value);
        return {};
    }
    // The same for the text reader; an integer out of range is placed where it ends.
    template <class V>
    static bool accept(TextReader& reader, V value, I& out)
    {
        if (!fits(value)) [[unlikely]]
            return reader.fail_placed(invalid_value(describe::integer(value), expecting()));
        out = static_cast<I>(value);
        return true;
    }

    static bool read(TextReader& reader, I& out)
    {
        // The short way for plain non-negative integers. When it declines, the general way below
        // looks at the value's first character again, so take_plain_integer must not have consumed
        // anything by then.
        if (std::uint64_t plain = 0; reader.skip_blanks() != '-' && reader.take_plain_integer(plain)) [[likely]]
            return accept(reader, plain, out);
        Number number;
        if (!detail::read_number_ahead(reader, number, detail::integer_name<I>()))
            return false;
        switch (number.kind) {
        case Number::Kind::unsigned_integer:
            return accept(reader, number.u, out);
        case Number::Kind::signed_integer:
            return accept(reader, number.i, out);
        case Number::Kind::floating:
            break;
        }
        // Two different errors arrive here as floating. An integer too wide for 64 bits has the
        // right type but a value out of range; a number such as 2.5 is the wrong type for an
        // integer.
        if (number.is_wide_integer())
            return reader.fail_placed(invalid_value(number.describe(), expecting()));
        return reader.fail_placed(invalid_type(describe::floating(number.f), expecting()));
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, I& out)
    {
        // Floating values fall to the default and are refused as a wrong type, even one without a
        // fraction such as 3.0.
        switch (tree::kind(value)) {
        case tree::Kind::unsigned_integer:
            return accept(tree::unsigned_integer(value), out);
        case tree::Kind::signed_integer:
            return accept(tree::signed_integer(value), out);
        default:
            return tree::invalid_type(value, expecting());
        }
    }
    static void write(TextWriter& out, I value)
    {
        // Widened within its own signedness, so no value changes on the way: a u64 above the i64
        // maximum would turn negative in the signed branch.
        if constexpr (std::is_signed_v<I>) {
            append_integer(out, static_cast<std::int64_t>(value));
        } else {
            append_integer(out, static_cast<std::uint64_t>(value));
        }
    }
    static Value to_value(I value) { return value; }
};

template <std::floating_point F>
struct Codec<F> {
    static constexpr std::string_view name = sizeof(F) == 4 ? "f32" : "f64";
    static std::string expecting() { return std::string(name); }
    static bool read(TextReader& reader, F& out)
    {
        Number number;
        if (!detail::read_number_ahead(reader, number, name))
            return false;
        // Integers are accepted as well, so 3 reads as 3.0. Large ones are rounded to what F can
        // hold: 9007199254740993 becomes 9007199254740992 in a double.
        switch (number.kind) {
        case Number::Kind::unsigned_integer:
            out = static_cast<F>(number.u);
            break;
        case Number::Kind::signed_integer:
            out = static_cast<F>(number.i);
            break;
        case Number::Kind::floating:
            out = static_cast<F>(number.f);
            break;
        }
        return true;
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, F& out)
    {
        switch (tree::kind(value)) {
        case tree::Kind::unsigned_integer:
            out = static_cast<F>(tree::unsigned_integer(value));
            return {};
        case tree::Kind::signed_integer:
            out = static_cast<F>(tree::signed_integer(value));
            return {};
        case tree::Kind::floating:
            // Text never reads as a number out of range; a value built in
            // memory may hold one, which the writer could only write as null.
            if (!std::isfinite(tree::floating(value)))
                return invalid_value(describe::floating(tree::floating(value)), "a finite number");
            out = static_cast<F>(tree::floating(value));
            return {};
        default:
            return tree::invalid_type(value, expecting());
        }
    }
    static void write(TextWriter& out, F value) { append_double(out, static_cast<double>(value)); }
    static Value to_value(F value)
    {
        // JSON has no notation for NaN or infinity. The null put in their place does not read back
        // as F, since read_tree takes numbers only; an optional F would read it as none.
        if (!std::isfinite(value))
            return nullptr;
        return static_cast<double>(value);
    }
};

template <>
struct Codec<std::string> {
    static std::string expecting() { return "a string"; }
    static bool read(TextReader& reader, std::string& out)
    {
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '"')
            return reader.fail_type_ahead(expecting());
        // read_string starts after the opening quote, so the quote is eaten once it has been seen.
        reader.eat();
        return reader.read_string(out);
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, std::string& out)
    {
        if (tree::kind(value) != tree::Kind::string)
            return tree::invalid_type(value, expecting());
        out = tree::string(value);
        return {};
    }
    static void write(TextWriter& out, const std::string& value) { append_string(out, value); }
    static Value to_value(const std::string& value) { return value; }
};

// Any JSON value, taken whole.
template <>
struct Codec<Value> {
    static std::string expecting() { return "any valid JSON value"; }
    static bool read(TextReader& reader, Value& out) { return read_any(reader, out); }
    static ReadStatus read_tree(const Value& value, Value& out)
    {
        out = value;
        return {};
    }
    // The conversion keeps only the last of a repeated key. A field that has to see the repeats
    // must be declared as Buffered.
    static ReadStatus read_tree(const Buffered& value, Value& out)
    {
        out = value.to_value();
        return {};
    }
    static void write(TextWriter& out, const Value& value) { append_value(out, value); }
    static Value to_value(const Value& value) { return value; }
};

template <>
struct Codec<Buffered> {
    static std::string expecting() { return "any valid JSON value"; }
    static bool read(TextReader& reader, Buffered& out) { return read_any(reader, out); }
    static ReadStatus read_tree(const Value& value, Buffered& out)
    {
        out = Buffered::from_value(value);
        return {};
    }
    // A plain copy, so member order and repeated keys survive, which the overload taking a Value
    // cannot offer: its source holds each key once.
    static ReadStatus read_tree(const Buffered& value, Buffered& out)
    {
        out = value;
        return {};
    }
    static void write(TextWriter& out, const Buffered& value) { append_buffered(out, value); }
    static Value to_value(const Buffered& value) { return value.to_value(); }
};

// ---------------------------------------------------------------- optional

// Null (or, in a record, absence) gives none; anything else is read as U.
template <class U>
struct Codec<std::optional<U>> {
    // The expectation is that of U, so an error for a wrong type does not mention that null would
    // also do.
    static std::string expecting() { return Codec<U>::expecting(); }
    static bool read(TextReader& reader, std::optional<U>& out)
    {
        // Of the JSON values only null starts with n, so one letter decides. This comes before U
        // is consulted: an optional<Value> reads null as none, never as a Value holding null.
        if (reader.skip_blanks() == 'n') {
            reader.eat();
            out.reset();
            return reader.expect_literal("ull");
        }
        // The optional is engaged before the read so that U is filled in place. A failed read
        // therefore leaves it holding a partly read U, not empty.
        return Codec<U>::read(reader, out.emplace());
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, std::optional<U>& out)
    {
        if (tree::kind(value) == tree::Kind::null) {
            out.reset();
            return {};
        }
        return Codec<U>::read_tree(value, out.emplace());
    }
    // An optional inside an optional does not survive a round trip: an outer one holding an empty
    // inner one is written as null and read back as an empty outer one.
    static void write(TextWriter& out, const std::optional<U>& value)
    {
        if (value) {
            Codec<U>::write(out, *value);
        } else {
            out.raw("null");
        }
    }
    static Value to_value(const std::optional<U>& value) { return value ? Codec<U>::to_value(*value) : Value(nullptr); }
};

// ---------------------------------------------------------------- lists and maps

namespace detail {

// Reads a container body between its brackets, then closes it; a failure
// inside that has no place yet is placed where the container would close.
template <class Body>
bool read_container(TextReader& reader, char open, Body&& body)
{
    // The caller has seen the opening bracket but not eaten it. The nesting check comes first, so
    // a text nested too deeply fails before its contents are touched.
    if (!reader.enter())
        return false;
    reader.eat();
    if (!body()) [[unlikely]] {
        reader.place_failure_in(open);
        return false;
    }
    // Once the body is read, leave runs whether or not the closing bracket was right, so the
    // nesting count is taken back before the result is returned.
    const bool closed = open == '{' ? reader.end_object() : reader.end_array();
    reader.leave();
    return closed;
}

}  // namespace detail

template <class U, class A>
struct Codec<std::vector<U, A>> {
    using List = std::vector<U, A>;
    static std::string expecting() { return "a sequence"; }
    static bool read(TextReader& reader, List& out)
    {
        // Cleared before the type is known, so the old elements are gone even if the text holds no
        // list. read_tree below checks the type first and keeps them in that case.
        out.clear();
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '[')
            return reader.fail_type_ahead(expecting());
        return detail::read_container(reader, '[', [&] {
            bool first = true;
            std::size_t first_start = 0;
            for (;;) {
                bool more = false;
                if (!reader.next_element(first, more))
                    return false;
                if (!more) {
                    settle_room(out);
                    return true;
                }
                // Empty only before the first element. The reader already stands at that element,
                // so first_start marks where the sample's text begins.
                if (out.empty()) {
                    first_start = reader.offset();
                    out.reserve(first_room);
                } else if (out.size() == sample && reader.in_outermost()) {
                    // Happens at most once per list, with eight elements read and the ninth ahead.
                    // Inner lists are left out because the remaining text is not all theirs.
                    out.reserve(outermost_room(reader, reader.offset() - first_start));
                }
                // The element is added first and read in place, so after a failure the last one
                // may be incomplete.
                if (!Codec<U>::read(reader, out.emplace_back()))
                    return false;
            }
        });
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, List& out)
    {
        if (tree::kind(value) != tree::Kind::array)
            return tree::invalid_type(value, expecting());
        out.clear();
        // The size is known here, so the room is exact and none of the text reader's estimating is
        // needed.
        std::size_t size = tree::size(value);
        out.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Stops at the first element that fails; those before it stay in the list, followed by
            // the failed one.
            if (auto status = Codec<U>::read_tree(tree::item(value, i), out.emplace_back()); !status)
                return status;
        }
        return {};
    }
    static void write(TextWriter& out, const List& value)
    {
        out.put('[');
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out.put(',');
            first = false;
            Codec<U>::write(out, item);
        }
        out.put(']');
    }
    static Value to_value(const List& value)
    {
        Value out = Value::array();
        for (const auto& item : value)
            out.push_back(Codec<U>::to_value(item));
        return out;
    }

private:
    // Most lists hold a few elements: room for four at once spares the
    // growth from one to two to four.
    static constexpr std::size_t first_room = sizeof(U) <= 1024 ? 4 : 1;
    // Bytes of element memory allowed for each byte of unread text; outermost_room divides by
    // sizeof(U) to turn this into a number of elements.
    static constexpr std::size_t room_per_text_byte = 4;

    // The text's own list is sized from its first `sample` elements,
    // `sample_bytes` long with their commas: the rest of the text is the rest
    // of the list. A quarter more covers later elements somewhat longer.
    static constexpr std::size_t sample = 8;
    static std::size_t outermost_room(const TextReader& reader, std::size_t sample_bytes)
    {
        // With a sample of 80 bytes and 720 bytes left, this gives 8 + 720 * 8 / 80 = 80 elements,
        // and the added quarter makes 100. For 32-byte elements the cap is 8 + 4 * 720 / 32 = 98,
        // so 98 are reserved. The max keeps the divisor from being zero.
        std::size_t estimate = sample + reader.remaining() * sample / std::max<std::size_t>(sample_bytes, 1);
        estimate += estimate / 4;
        // However short the first elements, the room stays within a few times the text.
        return std::min(estimate, sample + room_per_text_byte * reader.remaining() / sizeof(U));
    }

    // First elements much shorter than the rest make the estimate far too
    // large; such room is given back.
    static void settle_room(List& out)
    {
        // Room is given back only when less than about a quarter is used: with a capacity of 100,
        // a list of 24 is shrunk and one of 25 is not. Capacities up to the sample size are left
        // alone, since a reallocation would gain little.
        if (out.capacity() > sample && out.capacity() / 4 > out.size())
            out.shrink_to_fit();
    }
};

// Maps from text keys; a key given twice keeps its last value.
template <class Map>
struct MapCodec {
    using U = typename Map::mapped_type;
    static std::string expecting() { return "a map"; }
    static bool read(TextReader& reader, Map& out)
    {
        out.clear();
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '{')
            return reader.fail_type_ahead(expecting());
        return detail::read_container(reader, '{', [&] {
            bool first = true;
            std::string scratch;
            for (;;) {
                std::string_view key_view;
                bool more = false;
                if (!reader.next_key(first, more, key_view, scratch))
                    return false;
                if (!more)
                    return true;
                // The view may point into scratch or the reader's text, so the key is copied
                // before reading goes on; it is needed again only after the value.
                std::string key(key_view);
                if (!reader.expect_colon())
                    return false;
                // A fresh item for each member, stored only once it is complete. After a failure
                // the map holds whole members only, unlike a list.
                U item{};
                if (!Codec<U>::read(reader, item))
                    return false;
                // An insert would keep the first value of a repeated key; this replaces it, so
                // {"a":1,"a":2} leaves a as 2.
                out.insert_or_assign(std::move(key), std::move(item));
            }
        });
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, Map& out)
    {
        if (tree::kind(value) != tree::Kind::object)
            return tree::invalid_type(value, expecting());
        out.clear();
        return tree::for_each_member(value, [&](std::string_view key, const Tree& member) -> ReadStatus {
            U item{};
            if (auto status = Codec<U>::read_tree(member, item); !status)
                return status;
            // A buffered object passes its repeated keys on as separate members, so the overwrite
            // matters here as it does for text.
            out.insert_or_assign(std::string(key), std::move(item));
            return {};
        });
    }
    static void write(TextWriter& out, const Map& value)
    {
        out.put('{');
        bool first = true;
        // Members are written in the map's own order: sorted by its comparator for std::map,
        // unspecified for std::unordered_map, so equal unordered maps may give different texts.
        for (const auto& [key, item] : value) {
            if (!first)
                out.put(',');
            first = false;
            append_string(out, key);
            out.put(':');
            Codec<U>::write(out, item);
        }
        out.put('}');
    }
    static Value to_value(const Map& value)
    {
        Value out = Value::object();
        for (const auto& [key, item] : value)
            out[key] = Codec<U>::to_value(item);
        return out;
    }
};

// Only maps with std::string keys are matched. Comparator, hash and allocator are left open, and
// everything else is inherited from MapCodec.
template <class U, class C, class A>
struct Codec<std::map<std::string, U, C, A>> : MapCodec<std::map<std::string, U, C, A>> {
};
template <class U, class H, class E, class A>
struct Codec<std::unordered_map<std::string, U, H, E, A>> : MapCodec<std::unordered_map<std::string, U, H, E, A>> {
};

// Reads the whole text as one T: the value, then blanks only. On failure the
// reader's error has its place, even one found after the fact.
template <class T>
bool read_whole(TextReader& reader, T& out)
{
    // The end is checked only after a value was read. For a text like "1 x" the read succeeds and
    // the end check fails, so out is already filled although the result is false.
    if (Codec<T>::read(reader, out) && reader.expect_end())
        return true;
    // Runs for both kinds of failure, so a caller can report the reader's error without asking
    // which step it came from.
    reader.place_error();
    return false;
}

}  // namespace json

#include "json/codec_enum.hpp"
#include "json/codec_record.hpp"
#include "json/codec_variant.hpp"
