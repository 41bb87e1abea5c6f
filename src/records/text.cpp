/*
 * Checks text by position: indices 4 and 7 must hold '-', the other eight ASCII digits, so
 * "0000-99-99" passes.
 */
#include "records/text.hpp"

namespace records {

bool has_iso_date_shape(std::string_view text)
{
    if (text.size() != 10)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == 4 || i == 7;
        if (separator ? text[i] != '-' : (text[i] < '0' || text[i] > '9'))
            return false;
    }
    return true;
}

}  // namespace records
