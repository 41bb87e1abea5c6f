/*
 * Works out which records are shared along with a task, a note or a folder. members_of reads the
 * owner's live records and builds the full set of ids by collection, starting from the root.
 * covers looks an id up in that set, and joins tells from a record's own links whether it belongs
 * to a set already built. Tasks bring their subtasks at any depth; folders bring what their
 * folderItems records place in them.
 */
#include "server/sharing/closure.hpp"

#include <deque>

#include "result/try.hpp"

namespace server_sharing {
namespace {

// Maps the "section" of a folderItems record to the collection its "itemId" lives in. members_of
// and placed_records both read it, so a new kind of item added here reaches both.
const std::map<std::string, std::string, std::less<>> placed_collections = {
    {"task", "tasks"},       {"note", "notes"},       {"expense", "folderExpenses"},
    {"date", "folderDates"}, {"link", "folderLinks"}, {"deck", "flashcardDecks"},
};

std::string text_member(const json::Value& record, const char* key)
{
    auto found = record.find(key);
    // A missing member and one that is not a string both read as empty, so callers need one test
    // for "no link".
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Live records of one collection, read as JSON.
std::expected<std::vector<std::pair<std::string, json::Value>>, std::string>
live_records(server_workspace::Objects& objects, const std::string& collection)
{
    std::vector<std::pair<std::string, json::Value>> records;
    // Exceptions are off in this parse, so one record with broken text does not abort the whole
    // listing.
    for (server_workspace::Listed& listed : TRY(objects.live(collection)))
        records.emplace_back(listed.id, json::Value::parse(listed.stored.text, nullptr, false));
    return records;
}

// The tasks in `roots` and every step below them.
std::expected<void, std::string> add_task_trees(server_workspace::Objects& objects, std::set<std::string> roots,
                                                Members& members)
{
    // Spares reading all the tasks when a folder holds none.
    if (roots.empty())
        return {};
    std::multimap<std::string, std::string> children;  // parent id to child id
    std::set<std::string> live;
    // One pass indexes the children by parent, so the walk below needs no further reads. With b
    // under a and c under b, the root a yields a, then b, then c.
    for (const auto& [id, record] : TRY(live_records(objects, "tasks"))) {
        live.insert(id);
        if (auto parent = text_member(record, "parentId"); !parent.empty())
            children.emplace(parent, id);
    }
    std::deque<std::string> queue(roots.begin(), roots.end());
    auto& tasks = members["tasks"];
    while (!queue.empty()) {
        std::string id = std::move(queue.front());
        queue.pop_front();
        // An id that is not live is dropped before its children are queued, so steps below a
        // deleted task are not reached through it.
        if (!live.contains(id) || !tasks.insert(id).second)
            continue;  // a cycle of parents is walked once
        auto [first, last] = children.equal_range(id);
        for (auto child = first; child != last; ++child)
            queue.push_back(child->second);
    }
    return {};
}

}  // namespace

bool is_shareable(std::string_view collection)
{
    return collection == "tasks" || collection == "notes" || collection == "folders";
}

const std::vector<std::string>& reached_collections(std::string_view collection)
{
    // Static, because the function returns a reference that must stay valid after it ends.
    static const std::vector<std::string> tasks = {"tasks"};
    static const std::vector<std::string> notes = {"notes", "noteFiles"};
    static const std::vector<std::string> folders = {"folders",        "folderItems", "folderDates", "folderLinks",
                                                     "folderExpenses", "tasks",       "notes",       "flashcardDecks"};
    static const std::vector<std::string> none;
    return collection == "tasks" ? tasks : collection == "notes" ? notes : collection == "folders" ? folders : none;
}

std::expected<Members, std::string> members_of(server_workspace::Objects& owner_objects,
                                               const std::string& root_collection, const std::string& root_id)
{
    Members members;
    auto root = TRY(owner_objects.find(root_collection, root_id));
    // A missing or deleted root gives an empty set, not an error: nothing is shared through it any
    // more.
    if (!root || root->deleted)
        return members;
    if (root_collection == "tasks") {
        TRY(add_task_trees(owner_objects, {root_id}, members));
    } else if (root_collection == "notes") {
        members["notes"].insert(root_id);
        for (const auto& [id, record] : TRY(live_records(owner_objects, "noteFiles")))
            if (text_member(record, "noteId") == root_id)
                members["noteFiles"].insert(id);
    } else if (root_collection == "folders") {
        members["folders"].insert(root_id);
        std::set<std::string> placed_tasks;
        for (const auto& [id, record] : TRY(live_records(owner_objects, "folderItems"))) {
            if (text_member(record, "folderId") != root_id)
                continue;
            // The placing record is a member even when its section is unknown and the item itself
            // is skipped.
            members["folderItems"].insert(id);
            auto placed = placed_collections.find(text_member(record, "section"));
            if (placed == placed_collections.end())
                continue;
            // Tasks are set aside because each brings its own tree, walked once for all of them
            // below. Other items go in by id alone, so a note placed in a folder comes without its
            // noteFiles, in line with reached_collections.
            if (placed->second == "tasks")
                placed_tasks.insert(text_member(record, "itemId"));
            else
                members[placed->second].insert(text_member(record, "itemId"));
        }
        TRY(add_task_trees(owner_objects, std::move(placed_tasks), members));
    }
    return members;
}

bool covers(const Members& members, const std::string& collection, const std::string& id)
{
    auto found = members.find(collection);
    // A collection with no entry covers nothing, and the lookup adds none.
    return found != members.end() && found->second.contains(id);
}

std::vector<std::pair<std::string, std::string>> placed_records(const std::string& collection,
                                                                const json::Value& record)
{
    if (collection != "folderItems" || !record.is_object())
        return {};
    auto placed = placed_collections.find(text_member(record, "section"));
    const std::string item = text_member(record, "itemId");
    if (placed == placed_collections.end() || item.empty())
        return {};
    // {"section": "note", "itemId": "n1"} gives the single pair "notes" and "n1".
    return {{placed->second, item}};
}

bool joins(const Members& members, const std::string& root_collection, const std::string& root_id,
           const std::string& collection, const json::Value& record)
{
    if (!record.is_object())
        return false;
    // Testing the direct parent is enough at any depth, since members already holds the whole tree
    // above the new task. A task placed straight into a folder has no such parent and is not
    // recognised here.
    if (collection == "tasks")
        return covers(members, "tasks", text_member(record, "parentId"));
    if (collection == "noteFiles")
        return root_collection == "notes" && text_member(record, "noteId") == root_id;
    if (collection == "folderItems")
        return root_collection == "folders" && text_member(record, "folderId") == root_id;
    // Other collections have no link of their own to the root that is checked here; members_of
    // takes in a folder's notes or decks through the folderItems record that places them.
    return false;
}

}  // namespace server_sharing
