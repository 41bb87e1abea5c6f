/*
 * Reads a value whose type is one of several alternatives by buffering it and handing the buffer
 * to the codec of the alternative. In the first codec a tag selects the alternative: the gathering
 * functions, or read_tree for a tree, set chosen from the tag and put all else into the buffer,
 * and read_alternative then dispatches on chosen. In the second there is no tag, so each
 * alternative is tried on the same buffer until one accepts it. Writing goes the other way through
 * std::visit, with the tag placed before the members where the alternative has a spelling.
 */
#pragma once
// Codecs of internally tagged and untagged enums over std::variant. The
// content beside the tag is buffered first and the chosen alternative is
// read from the buffer. Included by codec.hpp.
#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "json/codec.hpp"

namespace json {

// ---------------------------------------------------------------- internally tagged enums

template <class V>
    requires(declared<V>&& detail::is_tagged_form<detail::form_type<V>>)
struct Codec<V> {
    static constexpr const auto& form = FormOf<V>::value;
    static constexpr std::size_t alternatives = std::variant_size_v<V>;
    // The largest index value, which no alternative can have. It means that no tag has been met
    // yet, and so serves to detect both a missing and a repeated tag.
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    static std::string expecting()
    {
        std::string text = "internally tagged enum ";
        text += form.name;
        return text;
    }

    static bool read(TextReader& reader, V& out)
    {
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '{' && c != '[')
            return reader.fail_type_ahead(expecting());
        // The tag may stand behind other keys, so their values cannot be read into an alternative
        // when they are met.
        Buffered content;
        std::size_t chosen = none;
        const bool gathered =
            c == '{' ? detail::read_container(reader, '{', [&] { return gather_object(reader, content, chosen); })
                     : detail::read_container(reader, '[', [&] { return gather_array(reader, content, chosen); });
        if (!gathered)
            return false;
        return reader.check(read_alternative(chosen, content, out));
    }

    template <class Tree>
    static ReadStatus read_tree(const Tree& value, V& out)
    {
        Buffered content;
        std::size_t chosen = none;
        switch (tree::kind(value)) {
        case tree::Kind::object: {
            content.kind = Buffered::Kind::object;
            auto status = tree::for_each_member(value, [&](std::string_view key, const Tree& member) -> ReadStatus {
                // The tag itself is not buffered, so the alternative's codec never meets it as an
                // undeclared key.
                if (key != form.tag) {
                    content.members.emplace_back(std::string(key), tree::to_buffered(member));
                    return {};
                }
                if (chosen != none)
                    return duplicate_field(form.tag);
                return read_tag_tree(member, chosen);
            });
            if (!status)
                return status;
            if (chosen == none)
                return missing_field(form.tag);
            break;
        }
        case tree::Kind::array: {
            std::size_t size = tree::size(value);
            // An array carries its tag as the first element, so an empty one has no tag.
            if (size == 0)
                return missing_field(form.tag);
            if (auto status = read_tag_tree(tree::item(value, 0), chosen); !status)
                return status;
            content.kind = Buffered::Kind::array;
            // Starts at 1 so that the alternative sees its own fields from position 0: of
            // ["a",1,2] the buffer holds [1,2].
            for (std::size_t i = 1; i < size; ++i)
                content.items.push_back(tree::to_buffered(tree::item(value, i)));
            break;
        }
        default:
            return tree::invalid_type(value, expecting());
        }
        return read_alternative(chosen, content, out);
    }

    static void write(TextWriter& out, const V& value)
    {
        std::visit(
            [&]<class A>(const A& alternative) {
                out.put('{');
                bool first = true;
                std::string_view tag_value = spelling_of(value.index());
                // An alternative without spellings, such as a catch-all may be, is written without
                // a tag. first then stays true and the first member comes without a comma.
                if (!tag_value.empty()) {
                    append_string(out, form.tag);
                    out.put(':');
                    append_string(out, tag_value);
                    first = false;
                }
                Codec<A>::write_members(out, alternative, first, form.tag);
                out.put('}');
            },
            value);
    }

    static Value to_value(const V& value)
    {
        return std::visit(
            [&]<class A>(const A& alternative) {
                Value out = Codec<A>::to_value(alternative);
                std::string_view tag_value = spelling_of(value.index());
                // Set after the members, so the tag replaces a kept undeclared key of the same
                // name. write reaches the same result by passing the tag as reserved.
                if (!tag_value.empty())
                    out[std::string(form.tag)] = std::string(tag_value);
                return out;
            },
            value);
    }

private:
    // Alternatives with two, none and one spelling add up to 3; the trailing 0 gives the sum its
    // integer type and a value when there is nothing to add.
    static constexpr std::size_t spelling_count = std::apply(
        [](const auto&... alternative) { return (alternative.spellings.size() + ... + 0); }, form.alternatives);

    // Every spelling in declaration order, aliases after their first spelling.
    static constexpr auto all_spellings = [] {
        std::array<std::string_view, spelling_count> out{};
        std::size_t n = 0;
        std::apply(
            [&](const auto&... alternative) {
                (
                    [&] {
                        for (auto spelling : alternative.spellings)
                            out[n++] = spelling;
                    }(),
                    ...);
            },
            form.alternatives);
        return out;
    }();
    // Only the first spelling is used for writing, the others are accepted when reading. Each
    // alternative has an entry here, empty if it has no spelling, so that the variant's index can
    // be used directly.
    static constexpr auto first_spellings = [] {
        std::array<std::string_view, alternatives> out{};
        std::size_t n = 0;
        std::apply(
            [&](const auto&... alternative) {
                ((out[n++] = alternative.spellings.empty() ? std::string_view() : alternative.spellings[0]), ...);
            },
            form.alternatives);
        return out;
    }();
    static constexpr std::size_t catch_all_index = [] {
        std::size_t found = none, n = 0;
        std::apply(
            [&](const auto&... alternative) {
                ((found = alternative.catch_all && found == none ? n : found, ++n), ...);
            },
            form.alternatives);
        return found;
    }();

    static std::string_view spelling_of(std::size_t index) { return first_spellings[index]; }

    static ReadStatus match(std::string_view spelling, std::size_t& chosen)
    {
        std::size_t n = 0;
        bool found = false;
        std::apply(
            [&](const auto&... alternative) {
                (
                    [&] {
                        // The fold cannot be left early, so found turns the remaining steps into
                        // mere counting. The earliest alternative with the spelling is chosen.
                        if (!found) {
                            for (auto candidate : alternative.spellings) {
                                if (candidate == spelling) {
                                    found = true;
                                    chosen = n;
                                }
                            }
                        }
                        ++n;
                    }(),
                    ...);
            },
            form.alternatives);
        if (found)
            return {};
        // The catch-all is asked after all spellings have failed, so its place in the declaration
        // does not matter. On the error path chosen is left as it was.
        if (catch_all_index != none) {
            chosen = catch_all_index;
            return {};
        }
        return unknown_variant(spelling, all_spellings.data(), spelling_count);
    }

    static bool read_tag_text(TextReader& reader, std::size_t& chosen)
    {
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '"')
            return reader.fail_type_ahead("variant identifier");
        reader.eat();
        std::string scratch;
        std::string_view text;
        if (!reader.read_string(text, scratch))
            return false;
        return reader.check_placed(match(text, chosen));
    }

    // In a buffered value the tag may also be the variant's position.
    template <class Tree>
    static ReadStatus read_tag_tree(const Tree& value, std::size_t& chosen)
    {
        if (tree::kind(value) == tree::Kind::string)
            return match(tree::string(value), chosen);
        // With three alternatives, 2 selects the last one, while 3 goes to the catch-all or,
        // without one, fails as outside 0 <= i < 3. Other kinds of tree refuse a number, as
        // read_tag_text does for text.
        if constexpr (tree::is_buffered<Tree>) {
            if (tree::kind(value) == tree::Kind::unsigned_integer) {
                std::uint64_t index = tree::unsigned_integer(value);
                if (index < alternatives) {
                    chosen = static_cast<std::size_t>(index);
                    return {};
                }
                if (catch_all_index != none) {
                    chosen = catch_all_index;
                    return {};
                }
                return invalid_value(describe::integer(index),
                                     "variant index 0 <= i < " + std::to_string(alternatives));
            }
        }
        return tree::invalid_type(value, "variant identifier");
    }

    static bool gather_object(TextReader& reader, Buffered& content, std::size_t& chosen)
    {
        content.kind = Buffered::Kind::object;
        bool first = true;
        std::string scratch;
        for (;;) {
            std::string_view key;
            bool more = false;
            if (!reader.next_key(first, more, key, scratch))
                return false;
            if (!more)
                break;
            if (key == form.tag) {
                // chosen is set by any accepted tag, the catch-all included, so a second tag is
                // caught even when the first was unknown.
                if (chosen != none)
                    return reader.fail(duplicate_field(form.tag));
                if (!reader.expect_colon() || !read_tag_text(reader, chosen))
                    return false;
                continue;
            }
            // Repeated keys are all appended, which leaves judging them to the codec of the
            // alternative. The reference is used up before the next round, as a further
            // emplace_back may move the elements.
            Buffered& slot = content.members.emplace_back(std::string(key), Buffered{}).second;
            if (!reader.expect_colon() || !read_any(reader, slot))
                return false;
        }
        if (chosen == none)
            return reader.fail(missing_field(form.tag));
        return true;
    }

    static bool gather_array(TextReader& reader, Buffered& content, std::size_t& chosen)
    {
        content.kind = Buffered::Kind::array;
        bool first = true;
        bool more = false;
        if (!reader.next_element(first, more))
            return false;
        if (!more)
            return reader.fail(missing_field(form.tag));
        // In an array the tag must come first; it is read on its own and does not enter the items.
        if (!read_tag_text(reader, chosen))
            return false;
        for (;;) {
            if (!reader.next_element(first, more))
                return false;
            if (!more)
                return true;
            if (!read_any(reader, content.items.emplace_back()))
                return false;
        }
    }

    static ReadStatus read_alternative(std::size_t chosen, const Buffered& content, V& out)
    {
        using Reader = ReadStatus (*)(const Buffered&, V&);
        // One function per alternative turns the run-time index into the compile-time K that
        // emplace needs. chosen must be a real index by now, since it is not checked here; the
        // callers return early while it is still none.
        static constexpr auto readers = []<std::size_t... K>(std::index_sequence<K...>)
        {
            return std::array<Reader, alternatives>{+[](const Buffered& from, V& into) -> ReadStatus {
                using A = std::variant_alternative_t<K, V>;
                // emplace destroys the former content of out and builds a default alternative
                // before reading, so out has already changed if the reading fails.
                return Codec<A>::read_tree(from, into.template emplace<K>());
            }...};
        }
        (std::make_index_sequence<alternatives>{});
        return readers[chosen](content, out);
    }
};

// ---------------------------------------------------------------- untagged enums

template <class V>
    requires(declared<V>&& detail::is_untagged_form<detail::form_type<V>>)
struct Codec<V> {
    static constexpr const auto& form = FormOf<V>::value;
    static constexpr std::size_t alternatives = std::variant_size_v<V>;

    static std::string expecting() { return std::string(form.name); }

    static bool read(TextReader& reader, V& out)
    {
        // Text can be read once only, while several alternatives may have to look at the same
        // content, so it is buffered whole first.
        Buffered content;
        if (!read_any(reader, content))
            return false;
        return reader.check(read_tree(content, out));
    }

    // Converted once for all alternatives, which then follow the rules for buffered trees, for
    // instance an empty object as the unit value of an enum.
    static ReadStatus read_tree(const Value& value, V& out) { return read_tree(Buffered::from_value(value), out); }

    // The alternatives are tried in order; their own errors are not reported.
    static ReadStatus read_tree(const Buffered& content, V& out)
    {
        bool done = false;
        [&]<std::size_t... K>(std::index_sequence<K...>)
        {
            (
                [&] {
                    // The fold visits every alternative, so after the first success the others
                    // return at once. Where several would accept the content the declared order
                    // decides, and a permissive alternative hides those after it.
                    if (done)
                        return;
                    // A fresh candidate for each attempt keeps a half-read failure out of both out
                    // and the next attempt. The alternatives must therefore be default
                    // constructible.
                    std::variant_alternative_t<K, V> candidate{};
                    if (Codec<std::variant_alternative_t<K, V>>::read_tree(content, candidate)) {
                        out.template emplace<K>(std::move(candidate));
                        done = true;
                    }
                }(),
                ...);
        }
        (std::make_index_sequence<alternatives>{});
        if (done)
            return {};
        return no_matching_variant(form.name);
    }

    static void write(TextWriter& out, const V& value)
    {
        // The text does not say which alternative was written, so reading it back gives the first
        // alternative that accepts it, which may be another one.
        std::visit([&]<class A>(const A& alternative) { Codec<A>::write(out, alternative); }, value);
    }
    static Value to_value(const V& value)
    {
        return std::visit([&]<class A>(const A& alternative) { return Codec<A>::to_value(alternative); }, value);
    }
};

}  // namespace json
