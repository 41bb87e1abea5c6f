/*
 * Serves users' files over HTTP, with one database row for each attachment and the bytes in a blob
 * store under a key made from their content. Rows with the same content share one blob, and the
 * blobs table counts them. An upload reads the file's text on a separate pool before its database
 * write begins. A deletion takes two steps: the write lowers the count and sets the key aside when
 * it was the last, and discard_released removes the file afterwards. prepare() has to run before
 * requests are served, as it makes the tables and the scratch folder.
 */
#include "server/attachments/attachments.hpp"

#include <array>
#include <fstream>

#include "base64/base64.hpp"
#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "records/attachment.hpp"
#include "result/try.hpp"
#include "server/auth/tokens.hpp"
#include "server/router/pool.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"
#include "shell_documents/reader_process.hpp"
#include "text/utf8.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace server_attachments {
namespace {

namespace asio = boost::asio;
using server_router::answer_outcome;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::Response;
using server_store::Connection;

// text_ct holds the sealed text and is NULL for a file without any. The index follows the
// listing's filter and the first column of its order.
constexpr std::array<std::string_view, 3> tables = {
    "CREATE TABLE IF NOT EXISTS attachments (id TEXT PRIMARY KEY, owner_id TEXT NOT NULL, kind TEXT NOT NULL,"
    " mime TEXT NOT NULL, file_name TEXT NOT NULL, size_bytes BIGINT NOT NULL, has_text SMALLINT NOT NULL,"
    " created_at BIGINT NOT NULL, blob_key TEXT NOT NULL, text_ct TEXT)",
    "CREATE INDEX IF NOT EXISTS attachments_owner ON attachments (owner_id, created_at)",
    "CREATE TABLE IF NOT EXISTS blobs (blob_key TEXT PRIMARY KEY, size_bytes BIGINT NOT NULL,"
    " refcount BIGINT NOT NULL)",
};

// meta_of reads these by position, so a column added or moved here must change there too.
constexpr std::string_view meta_columns = "id, kind, mime, file_name, size_bytes, has_text, created_at";
constexpr std::size_t most_name_bytes = 255;

records::AttachmentMeta meta_of(const server_store::Row& row)
{
    return records::AttachmentMeta{row.text(0),
                                   row.text(1),
                                   row.text(2),
                                   row.text(3),
                                   row.integer(4),
                                   row.integer(5) != 0,
                                   server_auth::iso_utc(row.integer(6))};
}

// The place given when a text is sealed and again when it is opened. Both sides must build it
// alike, so a new form here would not match the texts already stored.
std::string text_place(const std::string& id) { return "attachment:" + id; }

// A media type goes back out as a header only when it is visible ASCII.
std::string header_safe_type(const std::string& mime)
{
    // The type is the uploader's own word, checked only for its length at upload, and a line break
    // in it must not reach the header. Bytes from 0x80 up fail either way: as a signed char they
    // are negative, as an unsigned one too large.
    bool visible = !mime.empty() && std::all_of(mime.begin(), mime.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    return visible ? mime : "application/octet-stream";
}

bool names_plain_text(const std::string& file_name, const std::string& mime)
{
    if (mime.starts_with("text/") || mime == "application/json")
        return true;
    // The last dot counts: "notes.v2.MD" gives "md" and passes, "notes.txt.zip" gives "zip" and
    // does not.
    auto dot = file_name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = file_name.substr(dot + 1);
    // Taken as unsigned char because std::tolower is undefined for negative values, which the
    // bytes of a non-ASCII name can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == "txt" || extension == "md" || extension == "csv" || extension == "json";
}

Response no_such_attachment() { return error_response(404, "not_found", "There is no such attachment."); }

}  // namespace

// A bucket, when set, wins over both folders; without one, an empty blobs path means "blobs" in
// the data folder. The database, vault, accounts and shared access are kept by reference and must
// outlive this object.
Attachments::Attachments(server_store::Database& database, const server_store::Vault& vault,
                         server_auth::Accounts& accounts, server_workspace::SharedAccess& shared,
                         const std::filesystem::path& data_folder, AttachmentSettings settings)
    : database_(database)
    , vault_(vault)
    , accounts_(accounts)
    , shared_(shared)
    , blobs_(settings.bucket ? blob_bucket(*settings.bucket)
                             : blob_folder(settings.blobs.empty() ? data_folder / "blobs" : settings.blobs),
             vault)
    , scratch_(data_folder / "scratch")
    , settings_(settings)
{
}

// The pool's jobs use this object's scratch folder and settings, so they are waited for before the
// members go.
Attachments::~Attachments() { shut_down(); }

void Attachments::shut_down() { readers_.join(); }

// Can run at each start: a folder that is already there is no error, and the statements skip what
// exists.
std::expected<void, std::string> Attachments::prepare()
{
    std::error_code made;
    std::filesystem::create_directories(scratch_, made);
    if (made)
        return std::unexpected("cannot make " + scratch_.string() + ": " + made.message());
    return server_store::create_missing(database_, tables);
}

void Attachments::add_routes(server_router::Router& router)
{
    router.add("GET", "/v1/attachments", server_router::member_endpoint(this, &Attachments::list));
    router.add("POST", "/v1/attachments", server_router::member_endpoint(this, &Attachments::upload));
    // What stands in place of {} reaches the handlers as captures.at(0).
    router.add("GET", "/v1/attachments/{}", server_router::member_endpoint(this, &Attachments::download));
    router.add("DELETE", "/v1/attachments/{}", server_router::member_endpoint(this, &Attachments::remove));
}

// Runs on the reader pool. The document reader takes a path, so the bytes go through a scratch
// file. A file it does not know as a document still counts when its name or type says plain text
// and its bytes are valid UTF-8: then the bytes are the text. Any other outcome gives none, and
// the upload goes on without a text.
std::optional<std::string> Attachments::extract_text(const std::string& file_name, const std::string& mime,
                                                     const std::string& bytes) const
{
    // A random name keeps uploads running at the same time apart, and keeps the user's file name
    // out of the path.
    const auto random = random_id::new_uuid();
    if (!random)
        return std::nullopt;
    const auto path = scratch_ / *random;
    {
        // The block closes the stream, so the buffered bytes are written out before the reader
        // opens the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return std::nullopt;
    }
    auto outcome = shell_documents::extract_document_text(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::string text;
    if (auto* document = std::get_if<shell_documents::DocumentText>(&outcome))
        text = std::move(document->text);
    else if (std::holds_alternative<shell_documents::NotADocument>(outcome) && names_plain_text(file_name, mime) &&
             text::is_valid_utf8(bytes))
        text = bytes;
    // An empty text counts as none, so has_text is 0 for a file that holds no words.
    if (text.empty())
        return std::nullopt;
    // Cut by utf8_prefix and not by a plain substr, which could end in the middle of a character.
    // With the default limit, 3 MiB of text keeps its first 2 MiB.
    return std::string(text::utf8_prefix(text, settings_.text_bytes));
}

asio::awaitable<server_router::Answer> Attachments::list(const Request& request, const Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    co_return answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        // The id settles the order of files made in the same millisecond, so the list comes out
        // the same each time.
        auto rows = TRY(connection.query("SELECT " + std::string(meta_columns) +
                                             " FROM attachments WHERE owner_id = ?1 ORDER BY created_at, id",
                                         {principal->user_id}));
        records::AttachmentListResponse list;
        for (const server_store::Row& row : rows)
            list.attachments.push_back(meta_of(row));
        return json_response(200, json::write_text(list));
    }));
}

// The checks that need no database come first, then the reading of the text, and only then the
// write, so that a slow document does not hold the write open.
asio::awaitable<server_router::Answer> Attachments::upload(const Request& request, const Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = server_router::read_body<records::AttachmentUploadRequest>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    // Sizes are in bytes, not letters: a name of 128 two-byte letters is 256 bytes and is refused.
    // An empty type passes, and the file later goes out as application/octet-stream.
    if (body->fileName.empty() || body->fileName.size() > most_name_bytes || body->mime.size() > most_name_bytes)
        co_return Answer{
            error_response(400, "invalid_attachment", "A file needs a name, and a name and type of at most 255 bytes."),
            {}};
    std::string bytes;
    if (!base64::decode(body->dataBase64, base64::standard_padded, bytes))
        co_return Answer{error_response(400, "invalid_attachment", "dataBase64 is not Base64."), {}};
    body->dataBase64.clear();
    if (static_cast<std::int64_t>(bytes.size()) > settings_.file_bytes)
        co_return Answer{error_response(413, "file_too_large", "A file can be at most 25 MiB."), {}};
    // The bytes are captured by reference to spare a copy. They live in the coroutine's frame,
    // which stays until the awaited job is done.
    auto reading = readers_.run(
        [this, name = body->fileName, mime = body->mime, &bytes] { return extract_text(name, mime, bytes); });
    const std::optional<std::string> text = co_await std::move(reading);
    const std::int64_t now = clock_time::now_millis();
    co_return answer_outcome(database_.write<Response>([&](Connection& connection) -> Outcome {
        // SUM over no rows is NULL, which COALESCE turns into 0 for a first upload. Each
        // attachment counts in full, even when its blob is shared: the same 10 MiB file uploaded
        // twice uses 20 MiB.
        auto used = TRY(connection.query("SELECT COALESCE(SUM(size_bytes), 0) FROM attachments WHERE owner_id = ?1",
                                         {principal->user_id}));
        // Filling the quota exactly is allowed. With the default of 1073741824 bytes, 1070000000
        // used and a file of 5000000 make 1075000000, which is refused.
        if (used[0].integer(0) + static_cast<std::int64_t>(bytes.size()) > settings_.quota_bytes)
            return error_response(507, "quota_exceeded",
                                  "Your storage on this server is full. Delete files you no longer need to make room.");
        const std::string id = TRY(random_id::new_uuid());
        const std::string key = BlobStore::key_of(bytes);
        // Counts the blob through the same connection that inserts the row, so that the count and
        // the row belong to one write.
        TRY(blobs_.add(connection, key, bytes));
        // Stays NULL without a text, which extracted_text answers as none.
        server_store::Param sealed_text = nullptr;
        if (text) {
            // The text is sealed under the user's own key. The blob cannot be, since users with
            // the same content share it.
            auto user_key = TRY(server_store::user_data_key(connection, vault_, principal->user_id));
            sealed_text = server_store::Vault::seal(user_key, *text, text_place(id));
        }
        // Goes by the declared type alone: "image/png" is an image, "application/pdf" a document.
        const std::string kind = body->mime.starts_with("image/") ? "image" : "document";
        TRY(connection.execute("INSERT INTO attachments (id, owner_id, kind, mime, file_name, size_bytes, has_text,"
                               " created_at, blob_key, text_ct) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                               {id, principal->user_id, kind, body->mime, body->fileName,
                                static_cast<std::int64_t>(bytes.size()), std::int64_t{text ? 1 : 0}, now, key,
                                sealed_text}));
        records::AttachmentMeta meta{id,
                                     kind,
                                     body->mime,
                                     body->fileName,
                                     static_cast<std::int64_t>(bytes.size()),
                                     text.has_value(),
                                     server_auth::iso_utc(now)};
        return json_response(201, json::write_text(meta));
    }));
}

asio::awaitable<server_router::Answer> Attachments::download(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& id = captures.at(0);
    co_return answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        // The owner is not part of the condition, because a reader through a shared note must find
        // the row too; who may read is settled below.
        auto rows = TRY(connection.query("SELECT owner_id, mime, blob_key FROM attachments WHERE id = ?1", {id}));
        if (rows.empty())
            return no_such_attachment();
        const std::string owner = rows[0].text(0);
        if (owner != principal->user_id) {
            // Another's file is readable through a note shared with this user whose file rows name it.
            bool named = false;
            for (const auto& row : TRY(shared_.shared_with(connection, principal->user_id, "noteFiles"))) {
                // Text that does not parse gives a value that is not an object, so the row is
                // passed over. The id and the owner must both match: a row naming this id under
                // another owner opens nothing.
                auto record = json::Value::parse(row.text, nullptr, false);
                named = named || (record.is_object() && record.value("attachmentId", "") == id &&
                                  record.value("ownerId", "") == owner);
            }
            if (!named)
                return no_such_attachment();
        }
        std::string bytes = TRY(blobs_.read(rows[0].text(2)));
        return Response{200, std::move(bytes), header_safe_type(rows[0].text(1)), {}};
    }));
}

asio::awaitable<server_router::Answer> Attachments::remove(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& id = captures.at(0);
    auto outcome = database_.write<Response>([&](Connection& connection) -> Outcome {
        // Only the owner's row is found. Someone who can download the file through a shared note
        // still gets a 404 here.
        auto rows = TRY(connection.query("SELECT blob_key FROM attachments WHERE id = ?1 AND owner_id = ?2",
                                         {id, principal->user_id}));
        if (rows.empty())
            return no_such_attachment();
        TRY(connection.execute("DELETE FROM attachments WHERE id = ?1", {id}));
        // The key was read before the row was deleted, as it could not be looked up any more.
        TRY(release_blob(connection, rows[0].text(0)));
        return json_response(200, json::Value{{"deleted", true}}.dump());
    });
    // Comes after the write has ended, because each discard opens a write of its own. It runs
    // whatever the outcome was.
    discard_released();
    co_return answer_outcome(outcome);
}

// Works on the caller's connection, so it stands or falls with the rest of the account's deletion.
// Content the user uploaded twice is in two rows and released twice: a count of 2 falls to 1, then
// to 0, and only the second release sets the key aside.
std::expected<void, std::string> Attachments::erase_user(Connection& connection, const std::string& user_id)
{
    auto rows = TRY(connection.query("SELECT blob_key FROM attachments WHERE owner_id = ?1", {user_id}));
    for (const auto& row : rows)
        TRY(release_blob(connection, row.text(0)));
    TRY(connection.execute("DELETE FROM attachments WHERE owner_id = ?1", {user_id}));
    return {};
}

// The file is not removed here, because the unit of work may still roll back and the rows would
// then name a file that is gone.
std::expected<void, std::string> Attachments::release_blob(Connection& connection, const std::string& key)
{
    if (!TRY(blobs_.release(connection, key)))
        return {};
    std::scoped_lock held(released_lock_);
    released_.push_back(key);
    return {};
}

// The keys are swapped out under the lock and the writes run without it, so other deletions can
// set keys aside meanwhile. Two callers at once never get the same entry.
void Attachments::discard_released()
{
    std::vector<std::string> keys;
    {
        std::scoped_lock held(released_lock_);
        keys.swap(released_);
    }
    // A key set aside by a deletion that rolled back is still counted, and stays.
    for (const auto& key : keys)
        (void)database_.write<void>([&](Connection& connection) { return blobs_.discard(connection, key); });
}

// None stands for an unknown id, another user's attachment and a file without text alike; an error
// means that the database, the key or the opening failed.
std::expected<std::optional<std::string>, std::string> Attachments::extracted_text(const std::string& user_id,
                                                                                   const std::string& attachment_id)
{
    return database_.read<std::optional<std::string>>(
        [&](Connection& connection) -> std::expected<std::optional<std::string>, std::string> {
            auto rows = TRY(connection.query("SELECT text_ct FROM attachments WHERE id = ?1 AND owner_id = ?2",
                                             {attachment_id, user_id}));
            if (rows.empty() || rows[0].is_null(0))
                return std::nullopt;
            auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
            return TRY(server_store::Vault::open_sealed(key, rows[0].text(0), text_place(attachment_id)));
        });
}

std::expected<void, std::string> Attachments::reseal_files()
{
    return database_.read<void>([this](server_store::Connection& connection) { return blobs_.reseal_all(connection); });
}

// Sharing plays no part here, unlike in download. When the row is there but the blob store reports
// an error, that error is returned, not none.
std::expected<std::optional<StoredFile>, std::string> Attachments::own_file(const std::string& user_id,
                                                                            const std::string& attachment_id)
{
    return database_.read<std::optional<StoredFile>>(
        [&](Connection& connection) -> std::expected<std::optional<StoredFile>, std::string> {
            auto rows = TRY(connection.query("SELECT mime, blob_key FROM attachments WHERE id = ?1 AND owner_id = ?2",
                                             {attachment_id, user_id}));
            if (rows.empty())
                return std::nullopt;
            return StoredFile{rows[0].text(0), TRY(blobs_.read(rows[0].text(1)))};
        });
}

}  // namespace server_attachments
