#pragma once
// What a thin backend command makes of a successful reply: the JSON as the
// backend sent it, null, the body as text, or a typed record read from the body
// and written again (keys it does not know dropped). Any body that does not read
// gives "error decoding response body".
#include <expected>
#include <string>

#include "command/command.hpp"
#include "http/client.hpp"
#include "result/try.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace backend_command {

inline constexpr std::string_view decoding_error = "error decoding response body";

struct JsonReply {
    static command::CommandResult read(const http::Response& response);
};

struct NullReply {
    static command::CommandResult read(const http::Response&) { return json::Value(nullptr); }
};

struct TextReply {
    static command::CommandResult read(const http::Response& response);
};

// The whole body read as the record.
template <class Record>
std::expected<Record, std::string> read_record(const http::Response& response)
{
    auto body = response.complete_body();
    auto record = body ? json::read_text<Record>(*body) : std::unexpected(std::string());
    if (!record)
        return std::unexpected(std::string(decoding_error));
    return std::move(*record);
}

template <class Record>
struct RecordReply {
    static command::TextResult read(const http::Response& response)
    {
        auto record = TRY(read_record<Record>(response));
        return json::Text{json::write_text(record)};
    }
};

}  // namespace backend_command
