/*
 * Lower-cases UTF-8 text by converting it to an ICU string, which holds UTF-16, and writing the
 * result back as UTF-8.
 */
#include "text/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace text {

std::string unicode_lower(std::string_view text)
{
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

}  // namespace text
