#include "server/ai/attached_files.hpp"

#include <fmt/format.h>

#include "base64/base64.hpp"

namespace server_ai {
namespace {

constexpr std::size_t max_picture_bytes = 8u << 20;

// The picture types chat-completions providers take as data URLs; the stored type
// came from an upload, so nothing else goes into the URL.
bool is_picture_type(std::string_view mime)
{
    return mime == "image/png" || mime == "image/jpeg" || mime == "image/gif" || mime == "image/webp";
}

}  // namespace

std::optional<std::string> picture_data_url(server_attachments::Attachments& attachments, const std::string& user_id,
                                            const std::string& attachment_id)
{
    auto file = attachments.own_file(user_id, attachment_id);
    if (!file || !*file || !is_picture_type((*file)->mime) || (*file)->bytes.size() > max_picture_bytes)
        return std::nullopt;
    return fmt::format("data:{};base64,{}", (*file)->mime, base64::encode((*file)->bytes, base64::standard_padded));
}

}  // namespace server_ai
