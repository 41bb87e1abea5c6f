/*
 * Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é", two bytes, counts once.
 */
#include "http/text.hpp"

namespace http {
std::size_t code_point_count(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace http
