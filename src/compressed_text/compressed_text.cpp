#include "compressed_text/compressed_text.hpp"

#include <zstd.h>

#include <utility>

namespace compressed_text {
namespace {

// The fastest level: the texts kept are lists of records, whose repeated keys and
// values compress well at any level, and the time is spent on every fetch.
constexpr int level = 1;

std::string zstd_error(const char* what, std::size_t code)
{
    return std::string(what) + ": " + ZSTD_getErrorName(code);
}

}  // namespace

std::expected<CompressedText, std::string> CompressedText::of(std::string_view text)
{
    std::string bytes(ZSTD_compressBound(text.size()), '\0');
    const std::size_t written = ZSTD_compress(bytes.data(), bytes.size(), text.data(), text.size(), level);
    if (ZSTD_isError(written))
        return std::unexpected(zstd_error("compressing a kept text failed", written));
    bytes.resize(written);
    bytes.shrink_to_fit();
    return CompressedText(std::move(bytes), text.size());
}

std::expected<std::string, std::string> CompressedText::text() const
{
    std::string text(size_, '\0');
    const std::size_t read = ZSTD_decompress(text.data(), text.size(), bytes_.data(), bytes_.size());
    if (ZSTD_isError(read))
        return std::unexpected(zstd_error("reading a kept text back failed", read));
    if (read != size_)
        return std::unexpected("reading a kept text back gave " + std::to_string(read) + " bytes of " +
                               std::to_string(size_));
    return text;
}

}  // namespace compressed_text
