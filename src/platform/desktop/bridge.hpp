#pragma once
// What the page-to-native bridge delivers and how the native side talks back.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "json/text.hpp"
#include "json/value.hpp"

namespace platform {

// From this size on a reply's text is large: the platform may hand it to the
// page by a way of its own, and it reaches the page in ASCII only, since a
// script engine keeps a text with any other character at two bytes a
// character, which doubles what the page's parse and every copy before it cost.
inline constexpr std::size_t large_reply_size = 256 * 1024;

// What settles a call, or what an event carries: a JSON value, or JSON text
// written from a record (keys in its declared order), which reaches the page as it is.
class Reply {
public:
    Reply() = default;  // null
    Reply(std::nullptr_t) { }
    Reply(json::Value value)
        : content_(std::move(value))
    {
    }
    Reply(json::Text text)
        : content_(std::move(text))
    {
    }

    // The written text, or nullptr when the reply is a value.
    const json::Text* text() const { return std::get_if<json::Text>(&content_); }
    // The value, or nullptr when the reply is written text.
    const json::Value* value() const { return std::get_if<json::Value>(&content_); }

    // Turns the reply into the text the page receives: a value is written out, and
    // written text has any invalid UTF-8 replaced (the JSON writer copies strings as
    // they are; a stray byte must not cost the page its whole reply); a large text
    // has its characters beyond ASCII escaped (large_reply_size). For a large
    // reply this is real work, so an asynchronous call does it on its worker thread
    // and the bridge, on the main thread, finds it done. Callable from any thread.
    void prepare_for_page();
    // The text prepared for the page; prepare_for_page() has run.
    const std::string& page_text() const { return std::get<json::Text>(content_).text; }

    // The reply as a value, for callers inside the process that look into it.
    // Written text is parsed here, which costs what the text saved: the bridge
    // itself never converts. Text that is not JSON gives a discarded value.
    operator json::Value() const&
    {
        if (const json::Text* written = text())
            return json::Value::parse(written->text, nullptr, false);
        return *value();
    }
    operator json::Value() &&
    {
        if (const json::Text* written = text())
            return json::Value::parse(written->text, nullptr, false);
        return std::move(std::get<json::Value>(content_));
    }

private:
    std::variant<json::Value, json::Text> content_;
    bool prepared_ = false;
};

// Makes a text as a large reply's reaches the page: invalid UTF-8 replaced, every
// character beyond ASCII escaped (large_reply_size). Callable from any thread.
void make_large_page_text(std::string& text);

// A call's answer sent ahead in pieces while its body still makes the rest, so that
// the page parses the first records while the last are read. Each piece is a JSON
// array of the answer's next records. The body still answers with the whole text,
// and says when that text's records are exactly the pieces joined: only then, and
// only once every piece has reached the page, does the page join the pieces it has
// parsed instead of receiving the text. Callable from any thread.
class AnswerPieces {
public:
    virtual ~AnswerPieces() = default;
    // Most pieces one answer may be sent in.
    static constexpr std::size_t most_pieces = 64;
    // Sends the next piece; false once no more are taken, and the answer goes whole.
    virtual bool send(std::string piece) = 0;
    // The whole answer is `frame` with the pieces joined in their order as its
    // records: "null" for an answer that is the records alone, else an object
    // whose "records" the joined array becomes. Called before the body answers.
    virtual void join_into(std::string frame) = 0;
};

// Settles the page's call; must be called on the main thread. The first call
// answers the page, later ones are ignored.
using Responder = std::function<void(bool ok, Reply reply)>;

struct Invocation {
    std::string command;
    json::Value args = json::Value::object();
    std::string window;  // label of the web view that sent the call
    Responder respond;
    // Where the answer's pieces may go ahead of it; null when the caller takes none.
    std::shared_ptr<AnswerPieces> pieces = nullptr;
};

using InvokeHandler = std::function<void(Invocation)>;

// An event that carries bytes: a stream's output, which a page takes as they are.
struct BytesEvent {
    std::string event;
    // A JSON object's text, without the field the bytes go in.
    json::Text payload;
    std::string field;
    std::string bytes;

    // The payload with the bytes in their field as padded standard Base64, the form
    // that travels in any event.
    Reply with_base64_bytes() const;
};

// Delivers events to the pages: every window, or only those with the target label.
// Callable from any thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string event, Reply payload, std::optional<std::string> target = std::nullopt) = 0;
    // The page finds the bytes in their field as a Uint8Array where the platform can
    // hand them over as they are, without their Base64 text passing through a script;
    // elsewhere (and by default) as that text.
    virtual void emit_bytes(BytesEvent event, std::optional<std::string> target = std::nullopt)
    {
        Reply payload = event.with_base64_bytes();
        emit(std::move(event.event), std::move(payload), std::move(target));
    }
};

}  // namespace platform
