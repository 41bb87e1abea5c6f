/*
 * Compares two notes by content, descending through the JSON of their blocks, and tells whether a
 * note has any text. The comparison recurses through same_json, which handles numbers apart from
 * the other types.
 */
#include "notes_store/content.hpp"

#include "text/white_space.hpp"

#include <algorithm>

namespace notes_store {
namespace {

// Two absent values are equal; an absent value differs from a present one, even a JSON null.
bool same_optional_json(const std::optional<json::Value>& a, const std::optional<json::Value>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || same_json(*a, *b);
}

bool same_number(const json::Value& a, const json::Value& b)
{
    if (a.is_number_float() != b.is_number_float())
        return false;
    if (a.is_number_float())
        return a.get<double>() == b.get<double>();
    // Signed and unsigned integers compare by value.
    return a == b;
}

}  // namespace

bool same_json(const json::Value& a, const json::Value& b)
{
    // Numbers go first because signed and unsigned integers have different types, and the type
    // check below would tell equal ones apart.
    if (a.is_number() && b.is_number())
        return same_number(a, b);
    if (a.type() != b.type())
        return false;
    if (a.is_array())
        return std::ranges::equal(a, b, same_json);
    if (a.is_object()) {
        // With equal sizes, finding each key of one object in the other proves the key sets match,
        // whatever their order.
        if (a.size() != b.size())
            return false;
        for (auto member = a.begin(); member != a.end(); ++member) {
            auto other = b.find(member.key());
            if (other == b.end() || !same_json(member.value(), *other))
                return false;
        }
        return true;
    }
    return a == b;
}

bool note_content_equal(const records::Note& a, const records::Note& b)
{
    return a.title == b.title && a.body == b.body && same_optional_json(a.blocks, b.blocks) && a.tags == b.tags &&
           a.folderId == b.folderId && a.color == b.color && a.pinned == b.pinned && a.deletedAt == b.deletedAt;
}

bool is_blank_note(const records::Note& note) { return text::is_blank(note.title) && text::is_blank(note.body); }

}  // namespace notes_store
