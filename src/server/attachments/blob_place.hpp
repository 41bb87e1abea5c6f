#pragma once
// Where the sealed blobs lie: a folder (on a shared file system when several
// processes serve), or a bucket of an S3-compatible store. Each blob is one
// object under its content's key, written whole.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "s3_client/bucket.hpp"

namespace server_attachments {

class BlobPlace {
public:
    virtual ~BlobPlace() = default;
    // Replaces any blob of that key whole: a crash leaves the old or the new one.
    virtual std::expected<void, std::string> put(const std::string& key, std::string_view sealed) const = 0;
    // None when there is no blob of that key.
    virtual std::expected<std::optional<std::string>, std::string> get(const std::string& key) const = 0;
    virtual std::expected<bool, std::string> exists(const std::string& key) const = 0;
    virtual std::expected<void, std::string> remove(const std::string& key) const = 0;
};

std::unique_ptr<BlobPlace> blob_folder(std::filesystem::path folder);
std::unique_ptr<BlobPlace> blob_bucket(s3_client::BucketSettings settings);

}  // namespace server_attachments
