/*
 * Supplies table rows that let one test body run against any of the five collections. A test loops
 * over members(), passes save_args() to the save command, and compares the list command's answer
 * with stored() for the same name and time. Device and TwoDevices carry all five policies at once,
 * so the collections share one store per device, as the commands in the tests expect.
 */
#pragma once
// The five folder collections as one table, so that a test runs the same
// steps over each: its commands, its queues, and a record as the front end
// sends it next to the form it is stored and listed in.
#include "devices/collection_device.hpp"
#include "folders_store/folders.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace folders_test {

using Device =
    devices::Device<folders_store::FoldersPolicy, folders_store::FolderItemsPolicy, folders_store::FolderLinksPolicy,
                    folders_store::FolderDatesPolicy, folders_store::FolderExpensesPolicy>;
using TwoDevices = devices::TwoDevices<folders_store::FoldersPolicy, folders_store::FolderItemsPolicy,
                                       folders_store::FolderLinksPolicy, folders_store::FolderDatesPolicy,
                                       folders_store::FolderExpensesPolicy>;

// One row of the table. The command names go to the device as they are, and key is the argument
// name the save command expects its record under. sent and stored are plain function pointers, so
// the lambdas that fill them cannot capture anything; whatever varies has to come in through name
// and updated_at.
struct Member {
    std::string collection;
    std::string list;
    std::string save;
    std::string remove;
    std::string key;
    std::string push_queue;
    // The record named `name` as the front end sends it, with blank optional texts.
    json::Value (*sent)(const std::string& name, std::int64_t updated_at);
    // The same record as it is stored and listed.
    json::Value (*stored)(const std::string& name, std::int64_t updated_at);

    // Read from the stored form because the sent id may differ: for folderItems the name "a" is
    // sent as id "a" but stored as "fi:p1:deck:a". The time does not affect the id, so 0 will do.
    std::string id(const std::string& name) const { return stored(name, 0)["id"].get<std::string>(); }
    // Built from the collection name, so its spelling differs from the push queue's:
    // "folderItems_pending_delete" stands beside "folder_items_pending_push".
    std::string delete_queue() const { return collection + "_pending_delete"; }
    // Wraps the record under its key, for example {"folder": {...}} for folders and {"item":
    // {...}} for folderItems.
    json::Value save_args(const std::string& name, std::int64_t updated_at) const
    {
        return {{key, sent(name, updated_at)}};
    }
    json::Value delete_args(const std::string& name) const { return {{"id", id(name)}}; }
};

// Built on the first call and kept until the program ends, so references to its rows stay valid.
inline const std::vector<Member>& members()
{
    static const std::vector<Member> all{
        {"folders", "folders_list", "folder_save", "folder_delete", "folder", "folders_pending_push",
         [](const std::string& name, std::int64_t at) -> json::Value {
             // The whitespace description and the empty icon are both missing from the stored form
             // below; the color has text and stays.
             return {{"id", name},           {"name", "Project " + name},
                     {"description", " \t"}, {"icon", ""},
                     {"color", "sky"},       {"createdAt", 1},
                     {"updatedAt", at}};
         },
         [](const std::string& name, std::int64_t at) -> json::Value {
             return {{"id", name}, {"name", "Project " + name}, {"color", "sky"}, {"createdAt", 1}, {"updatedAt", at}};
         }},
        // Sent under a free-form id, filed as a deck: stored under the canonical id.
        {"folderItems", "folder_items_list", "folder_item_save", "folder_item_delete", "item",
         "folder_items_pending_push",
         [](const std::string& name, std::int64_t at) -> json::Value {
             return {{"id", name},     {"folderId", "p1"}, {"section", "deck"},
                     {"itemId", name}, {"createdAt", 1},   {"updatedAt", at}};
         },
         [](const std::string& name, std::int64_t at) -> json::Value {
             return {{"id", "fi:p1:deck:" + name},
                     {"folderId", "p1"},
                     {"section", "deck"},
                     {"itemId", name},
                     {"createdAt", 1},
                     {"updatedAt", at}};
         }},
        {"folderLinks", "folder_links_list", "folder_link_save", "folder_link_delete", "link",
         "folder_links_pending_push",
         [](const std::string& name, std::int64_t at) -> json::Value {
             // Here the blank title is optional and disappears when stored, unlike the title of a
             // date further down.
             return {{"id", name},
                     {"url", "https://example.com/" + name},
                     {"title", "  "},
                     {"createdAt", 1},
                     {"updatedAt", at}};
         },
         [](const std::string& name, std::int64_t at) -> json::Value {
             return {{"id", name}, {"url", "https://example.com/" + name}, {"createdAt", 1}, {"updatedAt", at}};
         }},
        {"folderDates", "folder_dates_list", "folder_date_save", "folder_date_delete", "date",
         "folder_dates_pending_push",
         [](const std::string& name, std::int64_t at) -> json::Value {
             // The title of a date is kept even when blank, while the end, a lone no-break space,
             // counts as blank and is dropped. Blank therefore covers more than ASCII whitespace.
             return {{"id", name},      {"title", " "},   {"start", "2024-05-01T09:30"},
                     {"end", "\u00a0"}, {"createdAt", 1}, {"updatedAt", at}};
         },
         [](const std::string& name, std::int64_t at) -> json::Value {
             return {{"id", name}, {"title", " "}, {"start", "2024-05-01T09:30"}, {"createdAt", 1}, {"updatedAt", at}};
         }},
        {"folderExpenses", "folder_expenses_list", "folder_expense_save", "folder_expense_delete", "expense",
         "folder_expenses_pending_push",
         [](const std::string& name, std::int64_t at) -> json::Value {
             // The blank paidBy and kind are dropped and the whole-number amount 12 comes back as
             // 12.0. The split is sent with shares before rule and is expected back as the same
             // object with its content unchanged.
             return {{"id", name},     {"title", "Lunch"},
                     {"amount", 12},   {"date", "2024-05-01"},
                     {"paidBy", "\n"}, {"split", {{"shares", {{"ann", 1.5}}}, {"rule", "shares"}}},
                     {"kind", ""},     {"createdAt", 1},
                     {"updatedAt", at}};
         },
         [](const std::string& name, std::int64_t at) -> json::Value {
             return {{"id", name},
                     {"title", "Lunch"},
                     {"amount", 12.0},
                     {"date", "2024-05-01"},
                     {"split", {{"rule", "shares"}, {"shares", {{"ann", 1.5}}}}},
                     {"createdAt", 1},
                     {"updatedAt", at}};
         }},
    };
    return all;
}

}  // namespace folders_test
