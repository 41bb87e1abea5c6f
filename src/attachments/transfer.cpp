/*
 * Streams attachment content in both directions through an authorised session exchange. An upload
 * is sent as three consecutive texts: the JSON up to the content, the content itself and the
 * closing characters. A download is encoded to Base64 while it arrives, directly into the JSON
 * reply. Both keep their request building in a callback, so an attempt can be built afresh with
 * another token, and both pass the response through judge_response before using it.
 */
#include "attachments/transfer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "backend_auth/session.hpp"
#include "backend_workspace/sender.hpp"
#include "base64/base64.hpp"
#include "result/try.hpp"
#include "json/value.hpp"

namespace attachments {
namespace {

constexpr std::string_view decoding_error = "error decoding response body";

// Returns the text as a JSON string with its quotes. Invalid UTF-8 is replaced, because the
// default handler of dump would throw on it.
std::string json_string(std::string_view text)
{
    return json::Value(std::string(text)).dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as control
// characters.
bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// Consecutive texts sent as one body.
class PiecedBody {
public:
    explicit PiecedBody(std::vector<std::string_view> pieces)
        : pieces_(std::move(pieces))
    {
    }

    // The source captures this object and the object holds only views, so both it and the texts
    // behind it must outlive the sending.
    http::BodySource source() const
    {
        std::uint64_t size = 0;
        for (auto piece : pieces_)
            size += piece.size();
        return {size, [this](std::uint64_t offset, std::span<char> into) { return read(offset, into); }};
    }

private:
    // Copies from an absolute offset and keeps no position, so a body can be read again from the
    // start. With pieces of 10, 5 and 2 bytes, offset 12 skips the first, takes 3 bytes of the
    // second from its index 2, then goes on with the third from 0. Past the end it returns 0.
    std::size_t read(std::uint64_t offset, std::span<char> into) const
    {
        std::size_t written = 0;
        for (auto piece : pieces_) {
            if (offset >= piece.size()) {
                offset -= piece.size();
                continue;
            }
            auto count = std::min<std::size_t>(piece.size() - offset, into.size() - written);
            std::copy_n(piece.data() + offset, count, into.data() + written);
            written += count;
            offset = 0;
            if (written == into.size())
                break;
        }
        return written;
    }

    std::vector<std::string_view> pieces_;
};

// Base64 of a body that arrives in pieces: whole groups of three bytes are
// encoded at once, the rest waits for the next piece.
class Base64Stream {
public:
    explicit Base64Stream(std::string& out)
        : out_(out)
    {
    }

    // Between calls carry_ holds zero to two bytes. Pieces of 4 and 5 bytes show the path: the
    // first encodes 3 and carries 1, the second adds 2 to complete that group and encodes its
    // other 3 at once.
    void add(std::string_view piece)
    {
        while (!piece.empty() && carried_ > 0 && carried_ < 3) {
            carry_[carried_++] = piece.front();
            piece.remove_prefix(1);
        }
        if (carried_ == 3) {
            out_ += base64::encode(std::string_view(carry_.data(), 3), base64::standard_padded);
            carried_ = 0;
        }
        // Only multiples of three are encoded here, as any other length would put padding in the
        // middle of the text. If bytes are left at this point carried_ is 0, so the at most two
        // left over fit into carry_.
        auto whole = piece.size() / 3 * 3;
        out_ += base64::encode(piece.substr(0, whole), base64::standard_padded);
        for (char c : piece.substr(whole))
            carry_[carried_++] = c;
    }

    // Call once after the last piece. One or two carried bytes become a padded group of four
    // characters, and none adds nothing.
    void finish()
    {
        out_ += base64::encode(std::string_view(carry_.data(), carried_), base64::standard_padded);
        carried_ = 0;
    }

private:
    std::string& out_;
    std::array<char, 3> carry_{};
    std::size_t carried_ = 0;
};

bool is_success(unsigned status) { return status >= 200 && status <= 299; }

// Room for the whole reply when the server says how long the body is; a length
// beyond any attachment is not believed.
std::size_t expected_reply_size(const http::Response& head)
{
    constexpr std::uint64_t believable = 1ULL << 30;
    auto length_text = head.header("content-length");
    if (!length_text)
        return 0;
    auto length = std::strtoull(std::string(*length_text).c_str(), nullptr, 10);
    // Text without a number reads as 0 and reserves just the 64 extra bytes, meant for the JSON
    // around the content. A number too large for the type saturates and is dropped as beyond the
    // limit. For 3000 bytes the reserve is 4000 + 64.
    return length > believable ? 0 : base64::encoded_length(length, base64::standard_padded) + 64;
}

}  // namespace

std::string download_media_type(std::optional<std::string_view> content_type)
{
    // An absent header gives the default type; an empty one passes the test and stays empty.
    bool printable = content_type && std::ranges::all_of(*content_type, [](char c) {
                         auto byte = static_cast<unsigned char>(c);
                         return byte == '\t' || (byte >= 0x20 && byte <= 0x7e);
                     });
    return printable ? std::string(*content_type) : std::string("application/octet-stream");
}

std::expected<std::string, std::string> upload(backend_auth::Backend& backend, std::string_view path,
                                               const UploadBody& body)
{
    auto head =
        "{\"fileName\":" + json_string(body.fileName) + ",\"mime\":" + json_string(body.mime) + ",\"dataBase64\":\"";
    // Base64 needs no escaping; anything else is escaped, at the cost of a copy.
    std::string escaped;
    std::string_view data = body.dataBase64;
    if (std::ranges::any_of(data, needs_escape)) {
        escaped = json_string(data);
        // json_string adds quotes, and head and the closing text already hold them, so the first
        // and last characters are cut off. escaped is declared outside the block because data now
        // points into it.
        data = std::string_view(escaped).substr(1, escaped.size() - 2);
    }
    // The pieces view head and data, and all of them live until the function returns, after the
    // exchange.
    PiecedBody pieces({head, data, "\"}"});
    auto base_url = TRY(backend_auth::resolve_backend_base_url(backend));
    auto session = TRY(backend_auth::Session::begin(backend));
    auto response = session.exchange(backend.shared_client(), [&](const std::string& token) {
        auto request =
            backend_workspace::authorised_request(backend, http::Method::Post, base_url, path, token, std::nullopt);
        request.headers.push_back({"Content-Type", "application/json"});
        // Each request gets a new source over the same pieces, so a repeated attempt sends the
        // full body again.
        request.streamed_body = pieces.source();
        return request;
    });
    auto accepted = TRY(backend_workspace::judge_response(session, std::move(response)));
    auto reply = accepted.complete_body();
    if (!reply)
        return std::unexpected(std::string(decoding_error));
    return std::string(*reply);
}

std::expected<json::Text, std::string> download(backend_auth::Backend& backend, std::string_view path)
{
    auto base_url = TRY(backend_auth::resolve_backend_base_url(backend));
    auto session = TRY(backend_auth::Session::begin(backend));
    json::Text reply;
    std::string refusal;  // the body of an answer outside 2xx, for its error text
    std::optional<Base64Stream> encoder;
    auto build = [&](const std::string& token) {
        return backend_workspace::authorised_request(backend, http::Method::Get, base_url, path, token, std::nullopt);
    };
    auto response = session.exchange(build, [&](const http::Request& request) {
        // A former attempt may have left a refusal or part of a reply, so each attempt starts with
        // all three empty.
        reply.text.clear();
        refusal.clear();
        encoder.reset();
        auto on_head = [&](unsigned status, const std::vector<http::Header>& headers) {
            // Without an encoder, on_data collects the body as refusal text instead of attachment
            // content.
            if (!is_success(status))
                return true;
            http::Response head{status, headers, {}, {}};
            reply.text.reserve(expected_reply_size(head));
            reply.text.append("{\"mime\":");
            reply.text.append(json_string(download_media_type(head.header("content-type"))));
            reply.text.append(",\"dataBase64\":\"");
            // The encoder appends to reply.text by reference, so it starts only once the opening
            // JSON is in place.
            encoder.emplace(reply.text);
            return true;
        };
        auto on_data = [&](std::string_view piece) {
            if (encoder)
                encoder->add(piece);
            else
                refusal.append(piece);
            return true;
        };
        return backend.shared_client().stream(request, on_head, on_data);
    });
    // The callbacks consumed the body, so a refused answer gets it back here for judge_response to
    // read.
    if (response && !is_success(response->status))
        response->body = std::move(refusal);
    auto accepted = TRY(backend_workspace::judge_response(session, std::move(response)));
    // A body that broke off must not pass as a whole file, and without an encoder no successful
    // head was seen.
    if (accepted.body_error || !encoder)
        return std::unexpected(std::string(decoding_error));
    // The last carried bytes must be written before the closing quote and brace.
    encoder->finish();
    reply.text += "\"}";
    return reply;
}

}  // namespace attachments
