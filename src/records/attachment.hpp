/*
 * Describes the JSON of an attachment's way in and out: the upload request carries the content as
 * text, the listing carries only metadata, and the download reply carries content again. The keys
 * are required throughout, so a missing one fails the read. Equality compares the fields by value.
 */
#pragma once
// Attachment upload, listing and download payloads.
#include <cstdint>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

struct AttachmentUploadRequest {
    std::string fileName{};
    std::string mime{};
    // Base64 makes four characters of three bytes, so 300 bytes of content take 400 characters
    // here.
    std::string dataBase64{};

    bool operator==(const AttachmentUploadRequest&) const = default;

    static constexpr auto json_form = json::record<AttachmentUploadRequest>(
        "AttachmentUploadRequest", json::required("fileName", &AttachmentUploadRequest::fileName),
        json::required("mime", &AttachmentUploadRequest::mime),
        json::required("dataBase64", &AttachmentUploadRequest::dataBase64));
};

// `createdAt` is text here, not epoch milliseconds as in the stored records.
struct AttachmentMeta {
    std::string id{};
    std::string kind{};
    std::string mime{};
    std::string fileName{};
    // The 0 here and the false below serve records built in code; a listing entry without these
    // keys fails to read and does not fall back on them.
    std::int64_t sizeBytes = 0;
    bool hasText = false;
    std::string createdAt{};

    bool operator==(const AttachmentMeta&) const = default;

    static constexpr auto json_form = json::record<AttachmentMeta>(
        "AttachmentMeta", json::required("id", &AttachmentMeta::id), json::required("kind", &AttachmentMeta::kind),
        json::required("mime", &AttachmentMeta::mime), json::required("fileName", &AttachmentMeta::fileName),
        json::required("sizeBytes", &AttachmentMeta::sizeBytes), json::required("hasText", &AttachmentMeta::hasText),
        json::required("createdAt", &AttachmentMeta::createdAt));
};

struct AttachmentListResponse {
    // An empty listing must still hold the key with an empty array.
    std::vector<AttachmentMeta> attachments{};

    bool operator==(const AttachmentListResponse&) const = default;

    static constexpr auto json_form = json::record<AttachmentListResponse>(
        "AttachmentListResponse", json::required("attachments", &AttachmentListResponse::attachments));
};

// Carries no id or file name, so a caller that needs them must keep the AttachmentMeta or the id
// it asked with.
struct AttachmentDownloadResponse {
    std::string mime{};
    std::string dataBase64{};

    bool operator==(const AttachmentDownloadResponse&) const = default;

    static constexpr auto json_form = json::record<AttachmentDownloadResponse>(
        "AttachmentDownloadResponse", json::required("mime", &AttachmentDownloadResponse::mime),
        json::required("dataBase64", &AttachmentDownloadResponse::dataBase64));
};

}  // namespace records
