#include "http/text.hpp"

namespace http {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t length = 0;  // 0: not a lead byte
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
};

LeadByte classify_lead(unsigned char lead)
{
    if (lead < 0x80)
        return {1};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead >= 0xE1 && lead <= 0xEC)
        return {3};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xEE && lead <= 0xEF)
        return {3};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {};
}

// How many bytes at the start of `bytes` belong to one sequence: all of it when
// it is well formed, else its longest prefix that could have begun one (at
// least one byte), so that each broken sequence becomes one U+FFFD.
std::size_t sequence_prefix(std::string_view bytes, bool& valid)
{
    auto lead = classify_lead(static_cast<unsigned char>(bytes[0]));
    valid = false;
    if (lead.length == 0)
        return 1;
    std::size_t i = 1;
    for (; i < lead.length && i < bytes.size(); ++i) {
        auto next = static_cast<unsigned char>(bytes[i]);
        bool fits = i == 1 ? (next >= lead.low && next <= lead.high) : (next >= 0x80 && next <= 0xBF);
        if (!fits)
            break;
    }
    valid = i == lead.length;
    return i;
}

std::size_t valid_sequence_length(std::string_view bytes)
{
    bool valid = false;
    auto length = sequence_prefix(bytes, valid);
    return valid ? length : 0;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto length = valid_sequence_length(bytes.substr(i));
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            bool valid = false;
            out.append(replacement);
            i += sequence_prefix(bytes.substr(i), valid);
        }
    }
    return out;
}

std::size_t code_point_count(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace http
