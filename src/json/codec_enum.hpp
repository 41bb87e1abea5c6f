/*
 * Maps enumerators to JSON strings and back by their position in the list of spellings. Text and
 * trees are read on separate paths, but both end in match, which takes the declared fallback when
 * there is one and otherwise reports the unknown name. The lenient readers at the end go to
 * match_exact instead, so for them an unknown spelling changes nothing. Functions over a
 * TextReader report failure through the reader and a bool, those over a tree return a ReadStatus.
 */
#pragma once
// Codecs of declared enums: a spelling per enumerator, read from a string or
// from the single-key object form; and the lenient reading of enum keys.
// Included by codec.hpp.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/codec.hpp"

namespace json {

// ---------------------------------------------------------------- enums

template <class E>
    requires(declared<E>&& detail::is_enum_form<detail::form_type<E>>)
struct Codec<E> {
    static constexpr const auto& form = FormOf<E>::value;
    static constexpr std::size_t count = form.spellings.size();

    static std::string expecting() { return "variant identifier"; }

    // The enumerator a spelling names, exactly, without the fallback.
    static std::optional<E> match_exact(std::string_view spelling)
    {
        // The position in the list becomes the enumerator's numeric value, so the spellings must
        // follow the enum's numbering from 0 without gaps. With spellings "red" and "blue", the
        // text "blue" is found at i = 1 and gives static_cast<E>(1). Of two equal entries the
        // earlier wins.
        for (std::size_t i = 0; i < count; ++i) {
            if (detail::same_short_text(form.spellings[i], spelling))
                return static_cast<E>(i);
        }
        return std::nullopt;
    }
    static ReadStatus match(std::string_view spelling, E& out)
    {
        if (auto found = match_exact(spelling)) {
            out = *found;
            return {};
        }
        // With a fallback declared no spelling is refused, and the caller cannot tell the fallback
        // from a real match.
        if (form.has_fallback) {
            out = form.fallback;
            return {};
        }
        return unknown_variant(spelling, form.spellings.data(), count);
    }
    static std::string_view spelling(E value)
    {
        // A negative value becomes a huge index here and fails the bound check just like one past
        // the end. Both give an empty view, which write puts out as an empty string.
        auto index = static_cast<std::size_t>(value);
        return index < count ? form.spellings[index] : std::string_view();
    }

    // A string, or an object whose one key is the spelling and whose value is null.
    static bool read(TextReader& reader, E& out)
    {
        int c = reader.skip_blanks();
        if (c == '"')
            return read_spelling(reader, out);
        if (c == '{')
            return read_single_key_object(reader, out);
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        return reader.fail_ahead("expected value");
    }

    template <class Tree>
    static ReadStatus read_tree(const Tree& value, E& out)
    {
        switch (tree::kind(value)) {
        case tree::Kind::string:
            return match(tree::string(value), out);
        case tree::Kind::object:
            break;
        default:
            return tree::invalid_type(value, "string or map");
        }
        // Checked before the visit, so that the visitor below cannot set out from several keys.
        if (tree::size(value) != 1)
            return invalid_value(describe::map(), "map with a single key");
        return tree::for_each_member(value, [&](std::string_view key, const Tree& unit) -> ReadStatus {
            if (auto status = match(key, out); !status)
                return status;
            bool is_unit = tree::kind(unit) == tree::Kind::null;
            // A buffered tree may also spell the unit value as an empty object, so {"red":{}} is
            // read from a buffer, while read_single_key_object takes null alone.
            if constexpr (tree::is_buffered<Tree>) {
                is_unit = is_unit || (tree::kind(unit) == tree::Kind::object && tree::size(unit) == 0);
            }
            if (!is_unit)
                return tree::invalid_type(unit, "unit");
            return {};
        });
    }

    static void write(TextWriter& out, E value) { append_string(out, spelling(value)); }
    static Value to_value(E value) { return std::string(spelling(value)); }

private:
    static bool read_spelling(TextReader& reader, E& out)
    {
        // The caller has only looked at the opening quote, and read_string starts behind it.
        // scratch is declared here so that it lives until match is done with text, which may refer
        // to it.
        reader.eat();
        std::string scratch;
        std::string_view text;
        if (!reader.read_string(text, scratch))
            return false;
        return reader.check_placed(match(text, out));
    }

    static bool read_single_key_object(TextReader& reader, E& out)
    {
        // Called before the brace is taken, and paired with leave after the closing brace.
        if (!reader.enter())
            return false;
        reader.eat();
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '"')
            return reader.fail_type_ahead(expecting());
        if (!read_spelling(reader, out))
            return false;
        if (!reader.expect_colon())
            return false;
        c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        // One character decides between null and a type error; the other three are checked
        // afterwards, so "nul" fails in expect_literal instead.
        if (c != 'n')
            return reader.fail_type_ahead("unit");
        reader.eat();
        if (!reader.expect_literal("ull"))
            return false;
        c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_here("EOF while parsing an object");
        if (c != '}')
            return reader.fail_here("expected value");
        reader.eat();
        reader.leave();
        return true;
    }
};

namespace detail {

// The lenient reading of an enum key: null, an empty or unknown spelling
// keep the member's default; other JSON kinds fail expecting "a string".
template <class M>
struct Lenient {
    using E = M;
    static void assign(M& member, E value) { member = value; }
};
// An optional member is matched by the enum inside it, so the codec is looked up for E0 and not
// for the optional.
template <class E0>
struct Lenient<std::optional<E0>> {
    using E = E0;
    static void assign(std::optional<E0>& member, E0 value) { member = value; }
};

template <class M>
bool read_lenient(TextReader& reader, M& member)
{
    using E = typename Lenient<M>::E;
    int c = reader.skip_blanks();
    if (c == TextReader::end_of_text)
        return reader.fail_ahead("EOF while parsing a value");
    // The member is not touched, so null leaves an optional member at what it held rather than
    // clearing it.
    if (c == 'n') {
        reader.eat();
        return reader.expect_literal("ull");
    }
    if (c != '"')
        return reader.fail_type_ahead("a string");
    reader.eat();
    std::string scratch;
    std::string_view text;
    if (!reader.read_string(text, scratch))
        return false;
    // match_exact rather than match, because the enum's own fallback would otherwise replace the
    // member's default on an unknown spelling.
    if (auto found = Codec<E>::match_exact(text))
        Lenient<M>::assign(member, *found);
    return true;
}

template <class M, class Tree>
ReadStatus read_lenient_tree(const Tree& value, M& member)
{
    using E = typename Lenient<M>::E;
    switch (tree::kind(value)) {
    case tree::Kind::null:
        return {};
    case tree::Kind::string:
        if (auto found = Codec<E>::match_exact(tree::string(value)))
            Lenient<M>::assign(member, *found);
        return {};
    default:
        return tree::invalid_type(value, "a string");
    }
}

}  // namespace detail

}  // namespace json
