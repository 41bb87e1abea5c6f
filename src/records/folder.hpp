#pragma once
// Folders and the entries they gather: dates, placed items, links and shared expenses.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/share.hpp"
#include "json/form.hpp"
#include "json/value.hpp"

namespace records {

struct Folder {
    std::string id{};
    std::string name{};
    std::optional<std::string> description{};
    std::optional<std::string> icon{};
    std::optional<std::string> color{};
    std::optional<std::vector<std::string>> sections{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};

    bool operator==(const Folder&) const = default;

    static constexpr auto json_form =
        json::record<Folder>("Folder", json::required("id", &Folder::id), json::required("name", &Folder::name),
                             json::optional("description", &Folder::description), json::optional("icon", &Folder::icon),
                             json::optional("color", &Folder::color), json::optional("sections", &Folder::sections),
                             json::required("createdAt", &Folder::createdAt),
                             json::required("updatedAt", &Folder::updatedAt), share_tail<Folder>());
};

struct FolderDate {
    std::string id{};
    std::string title{};
    std::string start{};
    std::optional<std::string> end{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};

    bool operator==(const FolderDate&) const = default;

    static constexpr auto json_form = json::record<FolderDate>(
        "FolderDate", json::required("id", &FolderDate::id), json::defaulted("title", &FolderDate::title),
        json::defaulted("start", &FolderDate::start), json::optional("end", &FolderDate::end),
        json::defaulted("createdAt", &FolderDate::createdAt), json::defaulted("updatedAt", &FolderDate::updatedAt),
        share_tail<FolderDate>());
};

struct FolderItem {
    std::string id{};
    std::string folderId{};
    std::string section{};
    std::string itemId{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};

    bool operator==(const FolderItem&) const = default;

    static constexpr auto json_form = json::record<FolderItem>(
        "FolderItem", json::required("id", &FolderItem::id), json::defaulted("folderId", &FolderItem::folderId),
        json::defaulted("section", &FolderItem::section), json::defaulted("itemId", &FolderItem::itemId),
        json::defaulted("createdAt", &FolderItem::createdAt), json::defaulted("updatedAt", &FolderItem::updatedAt),
        share_tail<FolderItem>());
};

struct FolderLink {
    std::string id{};
    std::string url{};
    std::optional<std::string> title{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};

    bool operator==(const FolderLink&) const = default;

    static constexpr auto json_form = json::record<FolderLink>(
        "FolderLink", json::required("id", &FolderLink::id), json::defaulted("url", &FolderLink::url),
        json::optional("title", &FolderLink::title), json::defaulted("createdAt", &FolderLink::createdAt),
        json::defaulted("updatedAt", &FolderLink::updatedAt), share_tail<FolderLink>());
};

struct FolderExpense {
    std::string id{};
    std::string title{};
    double amount = 0.0;
    std::string date{};
    std::optional<std::string> paidBy{};
    std::optional<json::Value> split{};
    std::optional<std::string> kind{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};

    bool operator==(const FolderExpense&) const = default;

    static constexpr auto json_form = json::record<FolderExpense>(
        "FolderExpense", json::required("id", &FolderExpense::id), json::defaulted("title", &FolderExpense::title),
        json::defaulted("amount", &FolderExpense::amount), json::defaulted("date", &FolderExpense::date),
        json::optional("paidBy", &FolderExpense::paidBy), json::optional("split", &FolderExpense::split),
        json::optional("kind", &FolderExpense::kind), json::defaulted("createdAt", &FolderExpense::createdAt),
        json::defaulted("updatedAt", &FolderExpense::updatedAt), share_tail<FolderExpense>());
};

// The canonical folder item id "fi:{folderId}:{section}:{itemId}", or nothing
// when the parts cannot make one (empty or colon-holding ids, an unknown
// section, more than 128 bytes). The sections are the kinds the front end
// files in a folder: task, note, expense, file, date, link, financeEntry and deck.
std::optional<std::string> build_folder_item_id(std::string_view folder_id, std::string_view section,
                                                std::string_view item_id);

// Success when the item's id is the canonical id of its folder, section and item.
std::expected<void, std::string> check_folder_item_id(const FolderItem& item);

// The item under its canonical id: built from its fields when they make one
// (the fields win over whatever id it carried), else its fields taken from an
// id of the form "fi:{}:{}:{}" that makes one; otherwise unchanged.
FolderItem normalize_folder_item(FolderItem item);

}  // namespace records
