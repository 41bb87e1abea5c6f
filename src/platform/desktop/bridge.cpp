#include "platform/desktop/bridge.hpp"

#include <fmt/format.h>

#include "base64/base64.hpp"
#include "text/utf8.hpp"
#include "json/format.hpp"
#include "json/write.hpp"

namespace platform {

namespace {

void make_page_text(std::string& text, bool large)
{
    // Only what follows the ASCII start needs checking: it ends on a whole character.
    const std::size_t ascii = text::ascii_prefix_length(text);
    if (ascii == text.size())
        return;
    if (!text::is_valid_utf8(std::string_view(text).substr(ascii)))
        text = text::lossy_utf8(text);
    if (large)
        text = json::ascii_only(text);
}

}  // namespace

void make_large_page_text(std::string& text) { make_page_text(text, true); }

void Reply::prepare_for_page()
{
    if (prepared_)
        return;
    if (!std::holds_alternative<json::Text>(content_))
        content_ = json::Text{json::write_text(std::get<json::Value>(content_))};
    std::string& text = std::get<json::Text>(content_).text;
    make_page_text(text, text.size() >= large_reply_size);
    prepared_ = true;
}

Reply BytesEvent::with_base64_bytes() const
{
    // The object's text, its closing brace taken off for one more field.
    std::string text = payload.text;
    const std::size_t close = text.rfind('}');
    const bool empty = text.find_first_not_of(" \t\r\n", text.find('{') + 1) == close;
    text.erase(close);
    text += fmt::format("{}{}:\"{}\"}}", empty ? "" : ",", json::write_text(json::Value(field)),
                        base64::encode(bytes, base64::standard_padded));
    return Reply(json::Text{std::move(text)});
}

}  // namespace platform
