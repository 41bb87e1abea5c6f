#include "backend_workspace/collections.hpp"

#include "result/try.hpp"

namespace backend_workspace {

std::expected<http::Response, std::string> fetch_collection_response(Backend& backend, std::string_view collection)
{
    auto path = collection_path(collection);
    if (!path)
        return std::unexpected(path.error());
    return backend_send(backend, http::Method::Get, *path);
}

std::expected<void, std::string> put_workspace_object(Backend& backend, std::string_view collection,
                                                      std::string_view id, std::string record_json)
{
    auto path = object_path(collection, id);
    if (!path)
        return std::unexpected(path.error());
    return backend_send_no_content(backend, http::Method::Put, *path, std::move(record_json));
}

std::expected<void, std::string> delete_workspace_object(Backend& backend, std::string_view collection,
                                                         std::string_view id)
{
    auto path = object_path(collection, id);
    if (!path)
        return std::unexpected(path.error());
    return backend_send_no_content(backend, http::Method::Delete, *path);
}

std::expected<void, std::string> remove_workspace_object(Backend& backend, std::string_view collection,
                                                         std::string_view id)
{
    auto path = TRY(object_path(collection, id));
    TRY(backend_send_accepting(backend, http::Method::Delete, path, 404));
    return {};
}

std::expected<json::Value, std::string> import_workspace_objects(Backend& backend, std::string_view collection,
                                                                 const WorkspaceImportRequest& request)
{
    auto path = import_path(collection);
    if (!path)
        return std::unexpected(path.error());
    return backend_send_json(backend, http::Method::Post, *path, json::write_text(request));
}

}  // namespace backend_workspace
