/*
 * Stores sealed blobs either as files in a folder or as objects in an S3-compatible bucket, behind
 * one interface. The bytes pass through as given, since sealing is the caller's work. Both kinds
 * build names the same way, so the key "ab12" lies at "ab/ab12" in either.
 */
#include "server/attachments/blob_place.hpp"

#include <fstream>
#include <iterator>

namespace server_attachments {
namespace {

// A blob's name below its place: the first two hex digits make a folder, so that
// none holds too many.
std::string name_of(const std::string& key) { return key.substr(0, 2) + "/" + key; }

// Makes its folders as blobs are put, so a place that has stored nothing yet needs none on disk.
class Folder final : public BlobPlace {
public:
    explicit Folder(std::filesystem::path folder)
        : folder_(std::move(folder))
    {
    }

    std::expected<void, std::string> put(const std::string& key, std::string_view sealed) const override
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
            // Flushed before the check, since a full disk may show only when the buffer is written
            // out. The stream then closes with the block, ahead of the rename.
            out.flush();
            if (!out)
                return std::unexpected("cannot write the blob " + key);
        }
        // Replaces a file already under this name, so putting a key again swaps the old content
        // for the new in one step.
        std::filesystem::rename(partial, path, made);
        if (made)
            return std::unexpected("cannot store the blob " + key + ": " + made.message());
        return {};
    }

    std::expected<std::optional<std::string>, std::string> get(const std::string& key) const override
    {
        std::ifstream in(path_of(key), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::expected<bool, std::string> exists(const std::string& key) const override
    {
        return std::filesystem::exists(path_of(key));
    }

    // A key without a file is no error, so removing it twice does no harm.
    std::expected<void, std::string> remove(const std::string& key) const override
    {
        std::error_code ignored;
        std::filesystem::remove(path_of(key), ignored);
        return {};
    }

private:
    std::filesystem::path path_of(const std::string& key) const { return folder_ / name_of(key); }

    std::filesystem::path folder_;
};

// The slash is simply part of the object's name here, so there is no folder to make first.
// Failures come back as the client reports them.
class Bucket final : public BlobPlace {
public:
    explicit Bucket(s3_client::BucketSettings settings)
        : bucket_(std::move(settings))
    {
    }

    std::expected<void, std::string> put(const std::string& key, std::string_view sealed) const override
    {
        return bucket_.put(name_of(key), sealed);
    }
    std::expected<std::optional<std::string>, std::string> get(const std::string& key) const override
    {
        return bucket_.get(name_of(key));
    }
    std::expected<bool, std::string> exists(const std::string& key) const override
    {
        return bucket_.exists(name_of(key));
    }
    std::expected<void, std::string> remove(const std::string& key) const override
    {
        return bucket_.remove(name_of(key));
    }

private:
    s3_client::Bucket bucket_;
};

}  // namespace

// The two classes are local to this file, so callers get a place through this function or
// blob_bucket and own what they get.
std::unique_ptr<BlobPlace> blob_folder(std::filesystem::path folder)
{
    return std::make_unique<Folder>(std::move(folder));
}

std::unique_ptr<BlobPlace> blob_bucket(s3_client::BucketSettings settings)
{
    return std::make_unique<Bucket>(std::move(settings));
}

}  // namespace server_attachments
