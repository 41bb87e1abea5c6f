#pragma once
// A text held compressed, for one that is kept long and read back rarely: at zstd's
// fastest level a list of records takes about a twentieth of its size, and the
// compression costs a small share of the work that made the text.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace compressed_text {

class CompressedText {
public:
    // Fails only when the compressor cannot take the text (memory it cannot have).
    static std::expected<CompressedText, std::string> of(std::string_view text);

    // The text exactly as it was given.
    std::expected<std::string, std::string> text() const;
    std::size_t size() const { return size_; }
    std::size_t compressed_size() const { return bytes_.size(); }

private:
    CompressedText(std::string bytes, std::size_t size)
        : bytes_(std::move(bytes))
        , size_(size)
    {
    }

    std::string bytes_;
    std::size_t size_;
};

}  // namespace compressed_text
