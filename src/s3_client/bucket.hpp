#pragma once
// Objects in one bucket of an S3-compatible store (AWS S3, MinIO, Garage, Ceph...),
// addressed by path (ENDPOINT/BUCKET/KEY), each request signed with AWS Signature
// Version 4. Keys are taken as they are: the caller's are safe in a URL path.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace s3_client {

struct BucketSettings {
    std::string endpoint;  // "https://s3.eu-central-1.amazonaws.com", "http://127.0.0.1:9000"
    std::string bucket;
    std::string region = "us-east-1";
    std::string access_key_id;
    std::string secret_access_key;
};

class Bucket {
public:
    explicit Bucket(BucketSettings settings);

    std::expected<void, std::string> put(std::string_view key, std::string_view bytes) const;
    // None when the bucket holds no such object.
    std::expected<std::optional<std::string>, std::string> get(std::string_view key) const;
    std::expected<bool, std::string> exists(std::string_view key) const;
    // Succeeds also when there was no such object.
    std::expected<void, std::string> remove(std::string_view key) const;

private:
    struct Reply {
        long status = 0;
        std::string body;
    };
    std::expected<Reply, std::string> send(std::string_view method, std::string_view key, std::string_view body) const;
    std::string failure(std::string_view method, std::string_view key, const Reply& reply) const;

    BucketSettings settings_;
};

}  // namespace s3_client
