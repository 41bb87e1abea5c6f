#pragma once
// A list from outside read element by element: an element that cannot be read
// as a T (a wrong shape, a bad value, nesting too deep) is read over and
// counted, so that one bad element does not cost the others. Each element is
// read as a text of its own, with the whole nesting limit, wherever the list
// stands in the text around it. The list itself must still be well-formed JSON:
// past a syntax error no element can be told from the next.
#include <cstddef>
#include <vector>

#include "json/codec.hpp"

namespace json {

template <class T>
struct SkippingList : std::vector<T> {
    using std::vector<T>::vector;

    std::size_t skipped = 0;  // elements read over
};

template <class T>
struct Codec<SkippingList<T>> {
    static std::string expecting() { return "a sequence"; }
    static bool read(TextReader& reader, SkippingList<T>& out)
    {
        out.clear();
        out.skipped = 0;
        int c = reader.skip_blanks();
        if (c == TextReader::end_of_text)
            return reader.fail_ahead("EOF while parsing a value");
        if (c != '[')
            return reader.fail_type_ahead(expecting());
        return detail::read_container(reader, '[', [&] {
            bool first = true;
            for (;;) {
                bool more = false;
                if (!reader.next_element(first, more))
                    return false;
                if (!more)
                    return true;
                reader.skip_blanks();
                const std::size_t start = reader.offset();
                if (!reader.skip_value())
                    return false;
                if (!read_element(reader.text().substr(start, reader.offset() - start), out.emplace_back())) {
                    out.pop_back();
                    ++out.skipped;
                }
            }
        });
    }
    template <class Tree>
    static ReadStatus read_tree(const Tree& value, SkippingList<T>& out)
    {
        if (tree::kind(value) != tree::Kind::array)
            return tree::invalid_type(value, expecting());
        out.clear();
        out.skipped = 0;
        for (std::size_t i = 0; i < tree::size(value); ++i) {
            if (!Codec<T>::read_tree(tree::item(value, i), out.emplace_back())) {
                out.pop_back();
                ++out.skipped;
            }
        }
        return {};
    }
    static void write(TextWriter& out, const SkippingList<T>& value) { Codec<std::vector<T>>::write(out, value); }
    static Value to_value(const SkippingList<T>& value) { return Codec<std::vector<T>>::to_value(value); }

private:
    static bool read_element(std::string_view text, T& out)
    {
        TextReader element(text);
        return Codec<T>::read(element, out) && element.expect_end();
    }
};

}  // namespace json
