#pragma once
// A small S3-compatible object store on 127.0.0.1 for the tests: one bucket,
// its objects in memory, PUT, GET, HEAD and DELETE by path (/BUCKET/KEY). A
// request without an AWS Signature Version 4 Authorization for its access key,
// an x-amz-date or an x-amz-content-sha256 that is the body's hash is refused
// 403, as a real store would (the signature itself is not recomputed).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "s3_client/bucket.hpp"

namespace fake_s3 {

class FakeS3 {
public:
    FakeS3(std::string bucket = "zintra-blobs", std::string access_key_id = "test-access-key");
    ~FakeS3();
    FakeS3(const FakeS3&) = delete;
    FakeS3& operator=(const FakeS3&) = delete;

    std::string endpoint() const;
    // Settings that reach it, with this secret.
    s3_client::BucketSettings settings(std::string secret = "test-secret") const;

    // The objects stored now, by key (without the bucket).
    std::map<std::string, std::string> objects() const;
    // Requests refused for their signature headers so far.
    std::size_t refused() const;

    struct State;
    struct Server;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<Server> server_;
};

}  // namespace fake_s3
