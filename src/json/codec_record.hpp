/*
 * Reads and writes a record by walking its declared fields, with the position of a field serving
 * as the index into every table here. Compile-time tables hold which keys must be present, which
 * array elements may be left out, the reader for each member and its ready-made key text. Reading
 * an object finds the index of each key, calls the reader from the table and marks the key in a
 * Seen set, from which missing keys are reported at the end. Object text is first compared with
 * the writer's own compact form and goes through the full key parser when that does not fit.
 * Members that were not in the input keep the value the caller's object already had.
 */
#pragma once
// Codecs of declared records: object and array forms from every source,
// the key matcher, and the writers with their per-key rules. Included by
// codec.hpp.
#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "json/codec.hpp"

namespace json {

// ---------------------------------------------------------------- records

template <class T>
    requires(declared<T>&& detail::is_record_form<detail::form_type<T>>)
struct Codec<T> {
    static constexpr const auto& form = FormOf<T>::value;
    using Form = detail::form_type<T>;
    static constexpr std::size_t count = Form::size;

    static std::string expecting()
    {
        std::string text = form.naming == RecordNaming::variant ? "struct variant " : "struct ";
        text += form.name;
        return text;
    }
    static std::string length_text()
    {
        std::string text = expecting();
        // For a two-field record named P this gives "struct P with 2 elements".
        text += count == 1 ? " with 1 element" : " with " + std::to_string(count) + " elements";
        return text;
    }

    // The key's position in the declaration, or `count` for an undeclared key.
    // Keys mostly come in declared order, some left out: the search starts at
    // `expected` and goes round.
    static std::size_t match(std::string_view key, std::size_t expected = 0)
    {
        // With count 4 and expected 2 the order of comparison is 2, 3, 0, 1. After the last
        // declared key expected equals count, so this loop is empty and the next one covers all
        // positions.
        for (std::size_t i = expected; i < count; ++i) {
            if (detail::same_short_text(form.keys[i], key))
                return i;
        }
        for (std::size_t i = 0; i < expected && i < count; ++i) {
            if (detail::same_short_text(form.keys[i], key))
                return i;
        }
        // Aliases are compared after every declared key has failed, so a declared key wins over an
        // equal alias of another field. An empty alias stands for none and must not match an empty
        // key. Records without aliases compile this search away.
        if constexpr (has_aliases) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!form.aliases[i].empty() && form.aliases[i] == key)
                    return i;
            }
        }
        return count;
    }

    static bool read(TextReader& reader, T& out)
    {
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c == '{')
            return detail::read_container(reader, '{', [&] { return read_object(reader, out); });
        // A record that keeps undeclared keys has no array form, since elements carry no key to
        // keep them under. An array then ends in the type error below.
        if (c == '[' && !keeps_rest) {
            return detail::read_container(reader, '[', [&] { return read_array(reader, out); });
        }
        return reader.fail_type_ahead(expecting());
    }

    template <class Tree>
    static ReadStatus read_tree(const Tree& value, T& out)
    {
        switch (tree::kind(value)) {
        case tree::Kind::object:
            return read_tree_object(value, out);
        case tree::Kind::array:
            // When the record keeps undeclared keys this branch is not compiled, and the array
            // falls through to the type error.
            if constexpr (!keeps_rest)
                return read_tree_array(value, out);
            [[fallthrough]];
        default:
            return tree::invalid_type(value, expecting());
        }
    }

    static void write(TextWriter& out, const T& value)
    {
        out.put('{');
        bool first = true;
        write_members(out, value, first);
        out.put('}');
    }

    // The members alone, for the writers of tagged enums, which pass their tag
    // key as `reserved` so that a kept undeclared key cannot repeat it.
    static void write_members(TextWriter& out, const T& value, bool& first, std::string_view reserved = {})
    {
        // The comma fold runs the members in declared order, and all share first, so a member that
        // is left out does not cause a stray comma before the next one.
        [&]<std::size_t... I>(std::index_sequence<I...>) { (write_member<I>(out, value, first), ...); }
        (std::make_index_sequence<count>{});
        if constexpr (keeps_rest) {
            for_each_kept(value, reserved, [&](const std::string& key, const Value& item) {
                if (!first)
                    out.put(',');
                first = false;
                append_string(out, key);
                out.put(':');
                append_value(out, item);
            });
        }
    }

    static Value to_value(const T& value)
    {
        Value out = Value::object();
        [&]<std::size_t... I>(std::index_sequence<I...>) { (put_member<I>(out, value), ...); }
        (std::make_index_sequence<count>{});
        if constexpr (keeps_rest) {
            for_each_kept(value, {}, [&](const std::string& key, const Value& item) { out[key] = item; });
        }
        return out;
    }

private:
    using Seen = std::bitset<count == 0 ? 1 : count>;

    static constexpr bool keeps_rest = form.rest != nullptr;

    // Keeps an undeclared key; a repeated one keeps its last value.
    static void keep(T& out, std::string key, Value item)
    {
        Value& rest = out.*(form.rest);
        // Whatever else the member held before is dropped, because entries can be stored in an
        // object only.
        if (!rest.is_object())
            rest = Value::object();
        rest[std::move(key)] = std::move(item);
    }

    // The kept keys in key order, leaving out any that a declared key (or the
    // enclosing tag) writes already, so that no key is written twice.
    template <class Visit>
    static void for_each_kept(const T& value, std::string_view reserved, Visit&& visit)
    {
        const Value& rest = value.*(form.rest);
        if (!rest.is_object())
            return;
        for (const auto& [key, item] : rest.items()) {
            // match knows aliases too, so a kept key that equals an alias is left out as well as
            // one that equals a declared key.
            if (match(key) != count || (!reserved.empty() && key == reserved))
                continue;
            visit(key, item);
        }
    }

    static constexpr bool has_aliases = [] {
        for (auto alias : form.aliases) {
            if (!alias.empty())
                return true;
        }
        return false;
    }();

    template <std::size_t I>
    static constexpr const auto& field()
    {
        return std::get<I>(form.fields);
    }
    using FieldTuple = decltype(std::declval<Form>().fields);
    template <std::size_t I>
    using member_t = typename std::tuple_element_t<I, FieldTuple>::member_type;

    // A record defaulted as a whole has no required keys, whatever its fields say. The fold
    // evaluates i++ from left to right, which ties each entry to its field's position.
    static constexpr std::array<bool, count> must_be_present = [] {
        std::array<bool, count> out{};
        std::apply(
            [&](const auto&... f) {
                std::size_t i = 0;
                ((out[i++] = !form.defaulted_whole && f.presence == Presence::required), ...);
            },
            form.fields);
        return out;
    }();
    // The keys that must be present as one mask, for records of up to 64 keys.
    static constexpr bool has_required_mask = count <= 64;
    // Bit i is set when key i is required: of three keys with the first and third required, the
    // mask is 1 | 4 = 5. Above 64 keys the loop does not run, which keeps the shift within the
    // width of the mask, and first_missing has to scan instead.
    static constexpr Seen required_keys = [] {
        unsigned long long mask = 0;
        for (std::size_t i = 0; i < count && has_required_mask; ++i)
            mask |= static_cast<unsigned long long>(must_be_present[i]) << i;
        return Seen(mask);
    }();
    // Being optional as a key is not enough for an element to be left out of an array; the field
    // must also allow it, unless the whole record is defaulted.
    static constexpr std::array<bool, count> element_may_be_missing = [] {
        std::array<bool, count> out{};
        std::apply(
            [&](const auto&... f) {
                std::size_t i = 0;
                ((out[i++] = form.defaulted_whole || (f.presence != Presence::required && f.element_may_be_missing)),
                 ...);
            },
            form.fields);
        return out;
    }();

    template <std::size_t I>
    static bool read_member(TextReader& reader, T& out)
    {
        constexpr const auto& f = field<I>();
        if constexpr (f.presence == Presence::lenient) {
            return detail::read_lenient(reader, out.*(f.member));
        } else {
            return Codec<member_t<I>>::read(reader, out.*(f.member));
        }
    }
    template <class Tree, std::size_t I>
    static ReadStatus read_member_tree(const Tree& value, T& out)
    {
        constexpr const auto& f = field<I>();
        if constexpr (f.presence == Presence::lenient) {
            return detail::read_lenient_tree(value, out.*(f.member));
        } else {
            return Codec<member_t<I>>::read_tree(value, out.*(f.member));
        }
    }

    using TextMemberReader = bool (*)(TextReader&, T&);
    // The index of a key is known only at run time, while a member's type is fixed at compile
    // time. The table bridges the two with one function per field, in declared order.
    static constexpr auto text_readers = []<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::array<TextMemberReader, count>{&read_member<I>...};
    }
    (std::make_index_sequence<count>{});

    template <class Tree>
    using TreeMemberReader = ReadStatus (*)(const Tree&, T&);
    template <class Tree>
    static constexpr auto tree_readers = []<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::array<TreeMemberReader<Tree>, count>{&read_member_tree<Tree, I>...};
    }
    (std::make_index_sequence<count>{});

    // The first key that must be present and was not, or `count`.
    static std::size_t first_missing(const Seen& seen)
    {
        // The usual complete object is settled without a loop. With required keys 101 and seen
        // keys 011 in binary, the rest is 100, so the scan below runs and returns index 2. The
        // mask is empty above 64 keys, hence the test of has_required_mask before trusting it.
        if (has_required_mask && (required_keys & ~seen).none())
            return count;
        for (std::size_t i = 0; i < count; ++i) {
            if (!seen[i] && must_be_present[i])
                return i;
        }
        return count;
    }
    static ReadStatus settle_missing(const Seen& seen)
    {
        if (std::size_t missing = first_missing(seen); missing != count)
            return missing_field(form.keys[missing]);
        return {};
    }

    static bool read_object(TextReader& reader, T& out)
    {
        Seen seen;
        bool first = true;
        std::string scratch;
        std::size_t expected = 0;
        for (;;) {
            // The quick path has already taken the comma, the key and the colon, so the member's
            // value comes next. next_key is not called here, which is why first has to be cleared
            // by hand.
            if (std::size_t index = take_written_key(reader, first, expected, seen); index != count) {
                first = false;
                seen[index] = true;
                expected = index + 1;
                if (!text_readers[index](reader, out))
                    return false;
                continue;
            }
            // Nothing was taken from the text by the failed attempt, so next_key starts at the
            // same place. The key may refer to scratch and is used before the next round reuses
            // it.
            std::string_view key;
            bool more = false;
            if (!reader.next_key(first, more, key, scratch))
                return false;
            if (!more)
                break;
            std::size_t index = match(key, expected);
            // An undeclared key leaves expected as it is, so the declared keys after it are still
            // found at the first comparison.
            if (index == count) {
                if (!reader.expect_colon())
                    return false;
                if constexpr (keeps_rest) {
                    Value item;
                    if (!read_any(reader, item))
                        return false;
                    // The key is copied into a string of its own because the kept entry outlives
                    // the text being read.
                    keep(out, std::string(key), std::move(item));
                } else {
                    if (!reader.skip_value())
                        return false;
                }
                continue;
            }
            // A key and its alias share one index, so giving both counts as a repetition, reported
            // under the declared key.
            if (seen[index])
                return reader.fail(duplicate_field(form.keys[index]));
            seen[index] = true;
            expected = index + 1;
            if (!reader.expect_colon())
                return false;
            if (!text_readers[index](reader, out))
                return false;
        }
        if (std::size_t missing = first_missing(seen); missing != count) [[unlikely]]
            return reader.fail(missing_field(form.keys[missing]));
        return true;
    }

    static bool read_array(TextReader& reader, T& out)
    {
        // After the last declared element nothing more is read here, so whatever still follows in
        // the array is left to read_container.
        bool first = true;
        for (std::size_t i = 0; i < count; ++i) {
            bool more = false;
            if (!reader.next_element(first, more))
                return false;
            // Here i elements have been read, and position i is the first one without a value.
            if (!more)
                return reader.check(settle_short_array(i));
            if (!text_readers[i](reader, out))
                return false;
        }
        return true;
    }

    // The array ended before key `from`: the first key that may not be left
    // out fails with its position.
    static ReadStatus settle_short_array(std::size_t from)
    {
        // With three fields, an array of one element and only the second field allowed to be
        // missing, the search starts at 1, passes it and fails at 2, so the reported length is 2.
        for (std::size_t i = from; i < count; ++i) {
            if (!element_may_be_missing[i])
                return invalid_length(i, length_text());
        }
        return {};
    }

    template <class Tree>
    static ReadStatus read_tree_object(const Tree& value, T& out)
    {
        Seen seen;
        auto status = tree::for_each_member(value, [&](std::string_view key, const Tree& member) -> ReadStatus {
            // No expected position is passed, so every key is searched from the first field on.
            std::size_t index = match(key);
            if (index == count) {
                if constexpr (keeps_rest)
                    keep(out, std::string(key), tree::to_value(member));
                return {};
            }
            if (seen[index])
                return duplicate_field(form.keys[index]);
            seen[index] = true;
            return tree_readers<Tree>[index](member, out);
        });
        if (!status)
            return status;
        return settle_missing(seen);
    }

    template <class Tree>
    static ReadStatus read_tree_array(const Tree& value, T& out)
    {
        std::size_t size = tree::size(value);
        for (std::size_t i = 0; i < count; ++i) {
            // Elements are read up to the shorter of the two lengths. A short array follows the
            // same rule as in text, a long one is refused after the loop.
            if (i >= size)
                return settle_short_array(i);
            if (auto status = tree_readers<Tree>[i](tree::item(value, i), out); !status)
                return status;
        }
        if (size > count) {
            // Both branches refuse the surplus; the wording alone depends on the kind of tree.
            if constexpr (tree::is_buffered<Tree>) {
                return invalid_length(size, elements_in_sequence(count));
            } else {
                return invalid_length(size, "fewer elements in array");
            }
        }
        return {};
    }

    template <std::size_t I>
    static bool skipped_when_writing(const T& value)
    {
        constexpr const auto& f = field<I>();
        const auto& member = value.*(f.member);
        switch (f.write) {
        case WriteRule::never:
            return true;
        case WriteRule::omit_when_absent:
            return detail::is_absent(member);
        case WriteRule::omit_when_empty:
            return detail::is_empty(member);
        case WriteRule::always:
            return false;
        }
        // Reached when the rule holds none of the listed values; the member is then written.
        return false;
    }

    // Each member's `,"key":`, escaped once at compile time.
    template <std::size_t I>
    static constexpr auto
        member_prefix = detail::member_prefix<detail::escaped_size(field<I>().key) + 4>(field<I>().key);

    static constexpr auto member_prefixes = []<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::array<std::string_view, count>{
            std::string_view(member_prefix<I>.data(), member_prefix<I>.size())...};
    }
    (std::make_index_sequence<count>{});

    // Compact text as the writer writes it, keys in declared order, some left
    // out: the key ahead, comma and colon included, is written exactly as one
    // not yet seen at or after `expected`. Then all that is taken and the
    // key's index returned; otherwise nothing is taken, and `count` returned
    // for the full reading (which also reports repeated keys).
    static std::size_t take_written_key(TextReader& reader, bool first, std::size_t expected, const Seen& seen)
    {
        // One character rules out blanks, the closing brace and other layouts before any key is
        // compared.
        if (reader.peek() != (first ? '"' : ','))
            return count;
        // With keys a, b, c, expected 1 and the text ,"c":3 ahead, the prefix of b does not fit,
        // that of c is taken and 2 is returned. A first key has no comma before it, so substr(1)
        // drops it from the prefix. A blank between key and colon, an alias or a key out of order
        // ends in count.
        for (std::size_t i = expected; i < count; ++i) {
            if (!seen[i] && reader.take(member_prefixes[i].substr(first ? 1 : 0)))
                return i;
        }
        return count;
    }

    template <std::size_t I>
    static void write_member(TextWriter& out, const T& value, bool& first)
    {
        if (skipped_when_writing<I>(value))
            return;
        constexpr const auto& f = field<I>();
        constexpr auto& prefix = member_prefix<I>;
        // The prefix starts with a comma, which the first member written must not have. first
        // changes after the skip test above, so leading members that are left out do not count.
        if (first) {
            out.raw(std::string_view(prefix.data() + 1, prefix.size() - 1));
        } else {
            out.raw(std::string_view(prefix.data(), prefix.size()));
        }
        first = false;
        Codec<member_t<I>>::write(out, value.*(f.member));
    }

    template <std::size_t I>
    static void put_member(Value& out, const T& value)
    {
        // The same rule as in text: a skipped member is absent from the object, not null.
        if (skipped_when_writing<I>(value))
            return;
        constexpr const auto& f = field<I>();
        out[std::string(f.key)] = Codec<member_t<I>>::to_value(value.*(f.member));
    }
};

}  // namespace json
