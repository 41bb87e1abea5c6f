#pragma once
// Whole-collection reads and single-object writes and deletes of the workspace
// API, outside the sync v2 exchanges.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "backend_workspace/paths.hpp"
#include "backend_workspace/sender.hpp"
#include "json/read.hpp"
#include "json/skipping_list.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace backend_workspace {

// A collection's list is as long as the collection (a hundred thousand tasks
// are some 25 MiB), so it is read up to a bound far above the other replies':
// about a million tasks.
inline constexpr std::uint64_t collection_list_max_body_bytes = 256ull * 1024 * 1024;

// The body of a successful GET of the collection, still unparsed, up to
// `collection_list_max_body_bytes`.
std::expected<http::Response, std::string> fetch_collection_response(Session& session, std::string_view collection);

// The collection's body read by `read` (text to an expected list); any failure
// to have or read the body is "error decoding response body".
template <class List, class Read>
std::expected<List, std::string> read_collection(Session& session, std::string_view collection, Read read)
{
    auto response = fetch_collection_response(session, collection);
    if (!response)
        return std::unexpected(response.error());
    auto body = response->complete_body();
    if (!body)
        return std::unexpected("error decoding response body");
    auto list = read(*body);
    if (!list)
        return std::unexpected("error decoding response body");
    return std::move(*list);
}

// Every record of the collection, in the server's order, parsed straight from
// the body by the record's declared JSON form: one array and white space around
// it. One element that does not read fails the whole read with
// "error decoding response body".
template <class Record>
std::expected<std::vector<Record>, std::string> fetch_workspace_collection(Session& session,
                                                                           std::string_view collection)
{
    return read_collection<std::vector<Record>>(session, collection,
                                                [](auto body) { return json::read_list_text<Record>(body); });
}

// A collection read element by element, for the lists that keep a collection in
// step: a record the reader refuses (a wrong shape, nested too deep) is passed
// over and counted, with one warning line, so that one bad record cannot stop the
// collection's sync on every device. The array itself must still be JSON.
template <class Record>
struct ListedCollection {
    std::vector<Record> records;
    std::size_t unreadable = 0;  // records passed over
    std::string body;  // the text they were read from, when asked for
};

// Whether a list keeps the body it was read from: a caller that holds the server's
// list until the next one holds it as that text, much smaller than the records.
enum class ListedBody { dropped, kept };

template <class Record>
std::expected<ListedCollection<Record>, std::string>
list_workspace_collection(Session& session, std::string_view collection, ListedBody keep = ListedBody::dropped)
{
    auto listed = read_collection<ListedCollection<Record>>(
        session, collection, [keep](std::string_view body) -> std::expected<ListedCollection<Record>, std::string> {
            auto read = json::read_text<json::SkippingList<Record>>(body);
            if (!read)
                return std::unexpected(read.error());
            const std::size_t skipped = read->skipped;
            ListedCollection<Record> out{std::move(static_cast<std::vector<Record>&>(*read)), skipped, {}};
            if (keep == ListedBody::kept)
                out.body = body;
            return out;
        });
    if (!listed)
        return std::unexpected(listed.error());
    if (listed->unreadable > 0)
        fmt::print(stderr, "Warning: {} of {} listed by the server could not be read and were passed over\n",
                   listed->unreadable, collection);
    return listed;
}

// PUT "/v1/workspace/{collection}/{id}" with the record's JSON; the reply body is not read.
std::expected<void, std::string> put_workspace_object(Session& session, std::string_view collection,
                                                      std::string_view id, std::string record_json);

// The same for a record, written by its declared JSON form.
template <class Record>
std::expected<void, std::string> put_workspace_object(Session& session, std::string_view collection,
                                                      std::string_view id, const Record& record)
{
    return put_workspace_object(session, collection, id, json::write_text(record));
}

// DELETE "/v1/workspace/{collection}/{id}"; any 2xx is success, 404 is an error like any other.
std::expected<void, std::string> delete_workspace_object(Session& session, std::string_view collection,
                                                         std::string_view id);

// The same, where an answer of 404 counts as done: the server holds no such
// record, which is what the delete asked for.
std::expected<void, std::string> remove_workspace_object(Session& session, std::string_view collection,
                                                         std::string_view id);

// The body of a collection's one-time import.
struct WorkspaceImportObject {
    std::string objectId;
    json::Value data;  // the record's JSON

    static constexpr auto json_form = json::record<WorkspaceImportObject>(
        "WorkspaceImportObject", json::required("objectId", &WorkspaceImportObject::objectId),
        json::required("data", &WorkspaceImportObject::data));
};

struct WorkspaceImportRequest {
    std::vector<WorkspaceImportObject> objects;

    static constexpr auto json_form = json::record<WorkspaceImportRequest>(
        "WorkspaceImportRequest", json::required("objects", &WorkspaceImportRequest::objects));
};

// POST "/v1/workspace/{collection}/import"; the reply read as JSON.
std::expected<json::Value, std::string> import_workspace_objects(Session& session, std::string_view collection,
                                                                 const WorkspaceImportRequest& request);

}  // namespace backend_workspace
