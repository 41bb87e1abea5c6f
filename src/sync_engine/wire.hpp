#pragma once
// The records of the sync v2 protocol as the backend sends them. The engine
// only reads them. A body that is not exactly one such record is refused
// with "error decoding response body" and nothing of it is used.
#include "json/read.hpp"
#include "json/skipping_list.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sync_engine {

// The answer to a write. Every key may be missing.
struct WriteAck {
    std::optional<std::int64_t> seq;  // the server's sequence number of the version that now stands
    bool stale = false;  // the server kept its own copy, which comes in `object`
    std::optional<json::Value> object;  // the server's copy of the object
    bool deleted = false;  // the object is deleted on the server

    static constexpr auto json_form = json::record<WriteAck>(
        "WriteAck", json::optional("seq", &WriteAck::seq), json::defaulted("stale", &WriteAck::stale),
        json::optional("object", &WriteAck::object), json::defaulted("deleted", &WriteAck::deleted));
};

// The answer to a delete; its sequence number must be there, and is not used further.
struct DeleteAck {
    std::int64_t seq = 0;

    static constexpr auto json_form = json::record<DeleteAck>("DeleteAck", json::required("seq", &DeleteAck::seq));
};

// One change of the collection's change feed.
struct ChangeEntry {
    std::string objectId;
    std::int64_t seq = 0;
    bool deleted = false;
    std::optional<json::Value> data;  // the object after the change

    static constexpr auto json_form = json::record<ChangeEntry>(
        "ChangeEntry", json::required("objectId", &ChangeEntry::objectId), json::required("seq", &ChangeEntry::seq),
        json::required("deleted", &ChangeEntry::deleted), json::optional("data", &ChangeEntry::data));
};

// One page of the change feed. A change that cannot be read is passed over and
// counted, so that the page's others arrive and its cursor still moves.
struct ChangesPage {
    json::SkippingList<ChangeEntry> changes;
    std::int64_t nextCursor = 0;
    bool more = false;

    static constexpr auto json_form = json::record<ChangesPage>(
        "ChangesPage", json::required("changes", &ChangesPage::changes),
        json::required("nextCursor", &ChangesPage::nextCursor), json::required("more", &ChangesPage::more));
};

inline constexpr std::string_view decode_error_text = "error decoding response body";

// The body as the record; "error decoding response body" when it is not one.
template <class Record>
std::expected<Record, std::string> read_reply(std::string_view body)
{
    auto record = json::read_text<Record>(body);
    if (!record)
        return std::unexpected(std::string(decode_error_text));
    return record;
}

// Changes asked for in one page: 20 for "notes" (exactly), 200 otherwise.
std::int64_t change_page_size(std::string_view collection);

}  // namespace sync_engine
