/*
 * Registers the four attachment commands. List and delete only describe a request and leave the
 * exchange to backend_command, while upload and download go through the streaming functions of
 * transfer.hpp. Upload reads its arguments straight from the call as views, so the call's
 * arguments must stay alive and unchanged until the exchange ends.
 */
#include "attachments/commands.hpp"

#include "attachments/transfer.hpp"
#include "backend_command/entry.hpp"
#include "records/attachment.hpp"

namespace attachments {
namespace {

using namespace backend_command;

// The listing answers with the `attachments` array of the backend's reply.
struct AttachmentsReply {
    static command::TextResult read(const http::Response& response)
    {
        // The reply is parsed as a full listing record and only its array is written out again, so
        // a reply that does not fit the record becomes an error.
        auto listing = TRY(read_record<records::AttachmentListResponse>(response));
        return json::Text{json::write_text(listing.attachments)};
    }
};

Request attachment_list() { return get("/v1/attachments"); }

Request attachment_delete(std::string id) { return remove(fill_path("/v1/attachments/{}", {id})); }

command::TextResult attachment_download(Backend backend, std::string id)
{
    return download(*backend, fill_path("/v1/attachments/{}", {id}));
}

// A required text argument viewed where the call holds it: the content of an
// upload is too large to copy.
std::expected<std::string_view, std::string> text_argument(const command::CallContext& call, std::string_view key)
{
    // A lookup by key needs an object, so arguments of another kind are reported the same way as a
    // missing key.
    auto found = call.args.is_object() ? call.args.find(key) : call.args.end();
    if (!call.args.is_object() || found == call.args.end())
        return std::unexpected(command::missing_key_error(call.command, key));
    // The ordinary reader runs here only to produce its error text for a value of the wrong type.
    if (!found->is_string())
        return std::unexpected(
            command::invalid_args_error(call.command, key, command::read_argument<std::string>(*found).error()));
    return std::string_view(found->get_ref<const std::string&>());
}

command::CommandReply attachment_upload(const command::CallContext& call)
{
    // The texts are checked in the order fileName, mime, dataBase64, and the first bad one ends
    // the call before the backend is looked up or contacted.
    UploadBody body{TRY(text_argument(call, "fileName")), TRY(text_argument(call, "mime")),
                    TRY(text_argument(call, "dataBase64"))};
    auto backend = call.app.state ? call.app.state->find<backend_auth::Backend>() : nullptr;
    if (!backend)
        return std::unexpected(command::missing_state_error(call.command, "Backend"));
    auto reply = TRY(upload(*backend, "/v1/attachments", body));
    // Parsing the reply and writing it again passes on only a description that fits
    // AttachmentMeta.
    auto meta = json::read_text<records::AttachmentMeta>(reply);
    if (!meta)
        return std::unexpected(std::string(decoding_error));
    return json::Text{json::write_text(*meta)};
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The upload handler takes the whole CallContext, so its entry names no argument keys; the
    // download and delete entries name "id".
    return {
        entry<&attachment_list, AttachmentsReply>("attachment_list"),
        command::CommandEntry{"attachment_upload", Execution::async, &attachment_upload, nullptr},
        command::entry("attachment_download", Execution::async, &attachment_download, "id"),
        entry<&attachment_delete, NullReply>("attachment_delete", "id"),
    };
}

}  // namespace attachments
