#pragma once
// The two large exchanges of attachments, each with the authorised exchange's
// renewal, sign-out and error texts.
#include <expected>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"
#include "json/text.hpp"

namespace attachments {

// The request body {fileName, mime, dataBase64} as the three texts are given;
// the content is sent from where it lies, never copied whole.
struct UploadBody {
    std::string_view fileName;
    std::string_view mime;
    std::string_view dataBase64;
};

// POST of the body to the path; the 2xx reply (small: the new attachment's
// description) whole, or the error text.
std::expected<std::string, std::string> upload(backend_auth::Backend& backend, std::string_view path,
                                               const UploadBody& body);

// GET of the path; the reply {mime, dataBase64} written as it arrives: the
// Content-Type when it is printable ASCII (else "application/octet-stream")
// and the standard padded Base64 of the body.
std::expected<json::Text, std::string> download(backend_auth::Backend& backend, std::string_view path);

// The media type of a download: the header when every byte is a tab or printable ASCII.
std::string download_media_type(std::optional<std::string_view> content_type);

}  // namespace attachments
