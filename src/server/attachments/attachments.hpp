#pragma once
// The attachment endpoints: upload (25 MiB a file, within each user's quota),
// listing, download and deletion. A file is readable by its owner and by
// whoever sees a note of the owner's whose file rows name it; anyone else is
// answered as if it did not exist. Text is extracted once, at upload, for the
// assistant, by the tree's document reader in its own limited process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "s3_client/bucket.hpp"
#include "server/attachments/blob_store.hpp"
#include "server/auth/accounts.hpp"
#include "server/router/pool.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/shared_access.hpp"

namespace server_attachments {

struct AttachmentSettings {
    std::int64_t file_bytes = 25ll << 20;
    std::int64_t quota_bytes = 1ll << 30;
    // Extracted text kept for the assistant, at most.
    std::size_t text_bytes = 2u << 20;
    // The files' folder; empty: blobs in the data folder.
    std::filesystem::path blobs;
    // A bucket of an S3-compatible store instead of the folder.
    std::optional<s3_client::BucketSettings> bucket;
};

struct StoredFile {
    std::string mime;
    std::string bytes;
};

class Attachments {
public:
    Attachments(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
                server_workspace::SharedAccess& shared, const std::filesystem::path& data_folder,
                AttachmentSettings settings = {});
    ~Attachments();

    std::expected<void, std::string> prepare();
    void add_routes(server_router::Router& router);

    // Waits for the texts being read, whose answers go back to the runtime:
    // called while the runtime is still there.
    void shut_down();

    // Inside an account's deletion: the user's attachments go, and the files no
    // other attachment names are set aside for discard_released.
    std::expected<void, std::string> erase_user(server_store::Connection& connection, const std::string& user_id);
    // After a deletion committed (or rolled back): removes the files set aside, unless counted again.
    void discard_released();
    // The stored files sealed anew under the vault's current key (a key rotation).
    std::expected<void, std::string> reseal_files();

    // The text extracted from one of the user's own attachments; none when it had none.
    std::expected<std::optional<std::string>, std::string> extracted_text(const std::string& user_id,
                                                                          const std::string& attachment_id);
    // One of the user's own attachments, read whole; none for any other id.
    std::expected<std::optional<StoredFile>, std::string> own_file(const std::string& user_id,
                                                                   const std::string& attachment_id);

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;

    boost::asio::awaitable<Answer> list(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> upload(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> download(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> remove(const Request& request, const Captures& captures);

    // One reference to the file less, in the unit of work; the file set aside when it was the last.
    std::expected<void, std::string> release_blob(server_store::Connection& connection, const std::string& key);
    std::optional<std::string> extract_text(const std::string& file_name, const std::string& mime,
                                            const std::string& bytes) const;

    server_store::Database& database_;
    const server_store::Vault& vault_;
    server_auth::Accounts& accounts_;
    server_workspace::SharedAccess& shared_;
    BlobStore blobs_;
    std::filesystem::path scratch_;
    AttachmentSettings settings_;
    std::mutex released_lock_;
    std::vector<std::string> released_;
    server_router::WorkPool readers_{2};
};

}  // namespace server_attachments
