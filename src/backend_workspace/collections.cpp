/*
 * Builds the path first and then hands the request to the shared sender, so a refused collection
 * name or id ends the call before anything is sent. The list read runs the exchange and the
 * judging itself because it needs a larger body limit; the writes, deletes and import go through
 * the sender's ready-made calls.
 */
#include "backend_workspace/collections.hpp"

#include "result/try.hpp"

namespace backend_workspace {

std::expected<http::Response, std::string> fetch_collection_response(Session& session, std::string_view collection)
{
    auto path = collection_path(collection);
    if (!path)
        return std::unexpected(path.error());
    // A failed exchange goes into judge_response too, which passes its error on unchanged.
    return judge_response(session, authorised_exchange(session, http::Method::Get, *path, std::nullopt, {},
                                                       collection_list_max_body_bytes));
}

std::expected<void, std::string> put_workspace_object(Session& session, std::string_view collection,
                                                      std::string_view id, std::string record_json)
{
    auto path = object_path(collection, id);
    if (!path)
        return std::unexpected(path.error());
    return backend_send_no_content(session, http::Method::Put, *path, std::move(record_json));
}

std::expected<void, std::string> delete_workspace_object(Session& session, std::string_view collection,
                                                         std::string_view id)
{
    auto path = object_path(collection, id);
    if (!path)
        return std::unexpected(path.error());
    return backend_send_no_content(session, http::Method::Delete, *path);
}

std::expected<void, std::string> remove_workspace_object(Session& session, std::string_view collection,
                                                         std::string_view id)
{
    auto path = TRY(object_path(collection, id));
    // A 404 passes as success, so deleting a record that is already gone does not fail; a 401
    // still signs out, and other refusals return their error text.
    TRY(backend_send_accepting(session, http::Method::Delete, path, 404));
    return {};
}

std::expected<json::Value, std::string> import_workspace_objects(Session& session, std::string_view collection,
                                                                 const WorkspaceImportRequest& request)
{
    auto path = import_path(collection);
    if (!path)
        return std::unexpected(path.error());
    return backend_send_json(session, http::Method::Post, *path, json::write_text(request));
}

}  // namespace backend_workspace
