#include "json/text_writer.hpp"

#include <algorithm>

namespace json {

namespace {

// Lengthens `out` to `size` without writing the new bytes: the writer does.
void claim(std::string& out, std::size_t size)
{
    out.resize_and_overwrite(size, [](char*, std::size_t claimed) { return claimed; });
}

}  // namespace

TextWriter::TextWriter(std::string& out)
    : out_(out)
{
    const std::size_t size = out.size();
    claim(out_, out_.capacity());
    begin_ = out_.data();
    at_ = begin_ + size;
    limit_ = begin_ + out_.size();
}

TextWriter::~TextWriter() { out_.resize(size()); }

void TextWriter::grow(std::size_t most)
{
    const std::size_t used = size();
    out_.resize(used);  // only the written bytes move to a larger block
    claim(out_, std::max({used + most, 2 * out_.capacity(), std::size_t{64}}));
    begin_ = out_.data();
    at_ = begin_ + used;
    limit_ = begin_ + out_.size();
}

}  // namespace json
