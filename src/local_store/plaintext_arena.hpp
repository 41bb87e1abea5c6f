#pragma once
// The decrypted texts of one load, kept until they are handed over in list
// order: sorting small keys and reading each text once in its place costs
// less than sorting whole rows in the query or moving whole records after.
// Texts are appended to large blocks, so that few allocations hold them all.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class PlaintextArena {
public:
    struct Text {
        std::size_t block;
        std::size_t offset;
        std::size_t size;
    };

    // Room for at least `size` more bytes at the end of the current block.
    std::string& block_with_room(std::size_t size)
    {
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(size, block_size));
        }
        return blocks_.back();
    }

    // The text appended to the current block since it was `size_before`.
    Text appended_since(std::size_t size_before) const
    {
        return {blocks_.size() - 1, size_before, blocks_.back().size() - size_before};
    }

    Text add(std::string text)
    {
        blocks_.push_back(std::move(text));
        return {blocks_.size() - 1, 0, blocks_.back().size()};
    }

    std::string_view view(Text text) const
    {
        return std::string_view(blocks_[text.block]).substr(text.offset, text.size);
    }

private:
    static constexpr std::size_t block_size = std::size_t(1) << 20;
    std::vector<std::string> blocks_;
};

}  // namespace local_store
