#include "records/folder.hpp"

#include <fmt/format.h>

#include <array>

namespace records {
namespace {

constexpr std::size_t kMaxFolderItemIdBytes = 128;
constexpr std::array<std::string_view, 7> kFolderSections{"task", "note",    "file",        "date",
                                                          "link", "expense", "financeEntry"};

bool is_plain_segment(std::string_view segment)
{
    return !segment.empty() && segment.find(':') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> build_folder_item_id(std::string_view folder_id, std::string_view section,
                                                std::string_view item_id)
{
    if (!is_plain_segment(folder_id) || !is_plain_segment(item_id))
        return std::nullopt;
    if (std::ranges::find(kFolderSections, section) == kFolderSections.end())
        return std::nullopt;
    auto id = fmt::format("fi:{}:{}:{}", folder_id, section, item_id);
    if (id.size() > kMaxFolderItemIdBytes)
        return std::nullopt;
    return id;
}

std::expected<void, std::string> check_folder_item_id(const FolderItem& item)
{
    const auto canonical = build_folder_item_id(item.folderId, item.section, item.itemId);
    if (canonical && *canonical == item.id)
        return {};
    return std::unexpected(
        fmt::format("folder item id must be fi:{{folderId}}:{{section}}:{{itemId}} with colon-free segments, section "
                    "task|note|expense|file|date|link|financeEntry, \u2264{} bytes; got {}",
                    kMaxFolderItemIdBytes, item.id));
}

}  // namespace records
