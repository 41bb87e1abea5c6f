#include "server/attachments/blob_store.hpp"

#include <fstream>
#include <iterator>

#include "result/try.hpp"
#include "server/auth/tokens.hpp"

namespace server_attachments {
namespace {

std::string place_of(const std::string& key) { return "blob:" + key; }

}  // namespace

BlobStore::BlobStore(std::filesystem::path folder, const server_store::Vault& vault)
    : folder_(std::move(folder))
    , vault_(vault)
{
}

std::string BlobStore::key_of(std::string_view content) { return server_auth::sha256_hex(content); }

std::filesystem::path BlobStore::path_of(const std::string& key) const { return folder_ / key.substr(0, 2) / key; }

std::expected<void, std::string> BlobStore::add(server_store::Connection& connection, const std::string& key,
                                                std::string_view content)
{
    auto counted = TRY(connection.execute("UPDATE blobs SET refcount = refcount + 1 WHERE blob_key = ?1", {key}));
    if (counted > 0 && std::filesystem::exists(path_of(key)))
        return {};
    TRY(write_sealed(key, vault_.seal_for_server(content, place_of(key))));
    if (counted == 0)
        TRY(connection.execute("INSERT INTO blobs (blob_key, size_bytes, refcount) VALUES (?1, ?2, 1)",
                               {key, static_cast<std::int64_t>(content.size())}));
    return {};
}

std::expected<void, std::string> BlobStore::write_sealed(const std::string& key, std::string_view sealed) const
{
    const auto path = path_of(key);
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    if (made)
        return std::unexpected("cannot make the blob folder: " + made.message());
    // Written aside and renamed, so that a crash never leaves half a file under the content's name.
    const auto partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(sealed.data(), static_cast<std::streamsize>(sealed.size()));
        out.flush();
        if (!out)
            return std::unexpected("cannot write the blob " + key);
    }
    std::filesystem::rename(partial, path, made);
    if (made)
        return std::unexpected("cannot store the blob " + key + ": " + made.message());
    return {};
}

std::expected<bool, std::string> BlobStore::release(server_store::Connection& connection, const std::string& key)
{
    TRY(connection.execute("UPDATE blobs SET refcount = refcount - 1 WHERE blob_key = ?1", {key}));
    auto rows = TRY(connection.query("SELECT refcount FROM blobs WHERE blob_key = ?1", {key}));
    if (rows.empty() || rows[0].integer(0) > 0)
        return false;
    TRY(connection.execute("DELETE FROM blobs WHERE blob_key = ?1", {key}));
    return true;
}

std::expected<void, std::string> BlobStore::discard(server_store::Connection& connection, const std::string& key) const
{
    auto rows = TRY(connection.query("SELECT refcount FROM blobs WHERE blob_key = ?1", {key}));
    if (!rows.empty())
        return {};
    std::error_code ignored;
    std::filesystem::remove(path_of(key), ignored);
    return {};
}

std::expected<std::string, std::string> BlobStore::read(const std::string& key) const
{
    std::ifstream in(path_of(key), std::ios::binary);
    if (!in)
        return std::unexpected("the blob " + key + " is missing");
    std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return vault_.open_for_server(sealed, place_of(key));
}

std::expected<void, std::string> BlobStore::reseal_all(server_store::Connection& connection) const
{
    auto rows = TRY(connection.query("SELECT blob_key FROM blobs", {}));
    for (const server_store::Row& row : rows) {
        const std::string key = row.text(0);
        std::ifstream in(path_of(key), std::ios::binary);
        if (!in)
            continue;
        std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TRY(write_sealed(key, TRY(vault_.reseal_for_server(sealed, place_of(key)))));
    }
    return {};
}

}  // namespace server_attachments
