#include "platform/desktop/bridge.hpp"

#include "text/utf8.hpp"
#include "json/write.hpp"

namespace platform {

void Reply::prepare_for_page()
{
    if (prepared_)
        return;
    if (json::Text* written = std::get_if<json::Text>(&content_)) {
        if (!text::is_valid_utf8(written->text))
            written->text = text::lossy_utf8(written->text);
    } else {
        std::string text = json::write_text(std::get<json::Value>(content_));
        if (!text::is_valid_utf8(text))
            text = text::lossy_utf8(text);
        content_ = json::Text{std::move(text)};
    }
    prepared_ = true;
}

}  // namespace platform
