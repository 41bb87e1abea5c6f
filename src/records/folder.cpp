/*
 * Builds, checks and repairs the composite ids of folder items. Both the check and the repair go
 * through build_folder_item_id, so the rules for a valid id live in one place. Repair tries the
 * item's fields first and parses the stored id only when they fail.
 */
#include "records/folder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace records {
namespace {

constexpr std::size_t kMaxFolderItemIdBytes = 128;
// In the order the error message lists them.
constexpr std::array<std::string_view, 8> kFolderSections{"task", "note", "expense",      "file",
                                                          "date", "link", "financeEntry", "deck"};
constexpr std::string_view kFolderItemIdPrefix = "fi";

bool is_plain_segment(std::string_view segment)
{
    // A colon inside a part would blur where the parts begin and end: a folder id "a:b" would give
    // the whole id four colons.
    return !segment.empty() && segment.find(':') == std::string_view::npos;
}

// The three parts of "fi:{}:{}:{}" when the id has exactly that shape (empty
// parts included), else nothing.
std::optional<std::array<std::string, 3>> split_folder_item_id(std::string_view id)
{
    // Exactly three colons means none of the searches below can come back empty, so their
    // positions need no check.
    if (std::ranges::count(id, ':') != 3)
        return std::nullopt;
    const auto first = id.find(':');
    if (id.substr(0, first) != kFolderItemIdPrefix)
        return std::nullopt;
    const auto second = id.find(':', first + 1);
    const auto third = id.find(':', second + 1);
    // For "fi:f1:note:n7" the colons sit at 2, 5 and 10, which gives "f1", "note" and "n7".
    return std::array<std::string, 3>{std::string(id.substr(first + 1, second - first - 1)),
                                      std::string(id.substr(second + 1, third - second - 1)),
                                      std::string(id.substr(third + 1))};
}

}  // namespace

std::optional<std::string> build_folder_item_id(std::string_view folder_id, std::string_view section,
                                                std::string_view item_id)
{
    if (!is_plain_segment(folder_id) || !is_plain_segment(item_id))
        return std::nullopt;
    // No separate colon or empty test is needed for the section, since no listed name is empty or
    // holds a colon.
    if (std::ranges::find(kFolderSections, section) == kFolderSections.end())
        return std::nullopt;
    auto id = fmt::format("{}:{}:{}:{}", kFolderItemIdPrefix, folder_id, section, item_id);
    // The prefix and three colons take 5 bytes, so with section "note" the two ids share at most
    // 119.
    if (id.size() > kMaxFolderItemIdBytes)
        return std::nullopt;
    return id;
}

std::expected<void, std::string> check_folder_item_id(const FolderItem& item)
{
    const auto canonical = build_folder_item_id(item.folderId, item.section, item.itemId);
    if (canonical && *canonical == item.id)
        return {};
    return std::unexpected(fmt::format("folder item id must be fi:{{folderId}}:{{section}}:{{itemId}} with "
                                       "colon-free segments, section {}, \u2264{} bytes; got {}",
                                       fmt::join(kFolderSections, "|"), kMaxFolderItemIdBytes, item.id));
}

FolderItem normalize_folder_item(FolderItem item)
{
    if (auto id = build_folder_item_id(item.folderId, item.section, item.itemId)) {
        item.id = std::move(*id);
        return item;
    }
    auto parts = split_folder_item_id(item.id);
    if (!parts)
        return item;
    auto& [folder_id, section, item_id] = *parts;
    // Splitting accepts shapes such as "fi::note:x"; building again rejects the empty folder id,
    // and the item then stays as it was.
    auto id = build_folder_item_id(folder_id, section, item_id);
    if (!id)
        return item;
    item.id = std::move(*id);
    // The parts are moved out only now, because the builder above still reads them through views.
    item.folderId = std::move(folder_id);
    item.section = std::move(section);
    item.itemId = std::move(item_id);
    return item;
}

}  // namespace records
