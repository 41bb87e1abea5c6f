#pragma once
// Where the compact writers put their text: straight into a string's spare
// room, a whole piece per size check. The string holds the written text
// again, and no more, once the writer is gone; until then only the writer
// may touch it.
//
//   json::TextWriter writer(out);
//   writer.put('[');
//   writer.raw("null");
#include <cstddef>
#include <string>
#include <string_view>

namespace json {

class TextWriter {
public:
    explicit TextWriter(std::string& out);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Room for at most `most` more bytes, filled by `write(char* at)`, which
    // returns the end of what it wrote.
    template <class Write>
    [[gnu::always_inline]] void write(std::size_t most, Write&& write)
    {
        if (static_cast<std::size_t>(limit_ - at_) < most)
            grow(most);
        at_ = write(at_);
    }

    // Text already in its JSON form: punctuation, literals, written keys.
    [[gnu::always_inline]] void raw(std::string_view text)
    {
        write(text.size(), [&](char* at) {
            std::char_traits<char>::copy(at, text.data(), text.size());
            return at + text.size();
        });
    }

    [[gnu::always_inline]] void put(char c)
    {
        write(1, [&](char* at) {
            *at = c;
            return at + 1;
        });
    }

    // The bytes written so far, those before this writer included.
    std::size_t size() const { return static_cast<std::size_t>(at_ - begin_); }

private:
    void grow(std::size_t most);

    std::string& out_;
    char* begin_;
    char* at_;
    char* limit_;
};

}  // namespace json
