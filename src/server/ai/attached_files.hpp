#pragma once
// The user's own attached files as a model takes them: a document as the text
// extracted at upload, a picture as a data URL for a model that sees pictures.
#include <cstddef>
#include <optional>
#include <string>

#include "server/attachments/attachments.hpp"

namespace server_ai {

// Pictures one request shows the model, at most.
inline constexpr std::size_t max_pictures = 4;

// One of the user's own pictures (PNG, JPEG, GIF or WebP, at most 8 MiB) as a data
// URL; none for any other id.
std::optional<std::string> picture_data_url(server_attachments::Attachments& attachments, const std::string& user_id,
                                            const std::string& attachment_id);

}  // namespace server_ai
