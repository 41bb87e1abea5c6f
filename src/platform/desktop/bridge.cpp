#include "platform/desktop/bridge.hpp"

#include "json/utf8.hpp"

namespace platform {

void Reply::prepare_for_page()
{
    if (prepared_)
        return;
    if (json::Text* written = std::get_if<json::Text>(&content_)) {
        if (!json::is_valid_utf8(written->text))
            written->text = json::lossy_utf8(written->text);
    } else {
        content_ =
            json::Text{std::get<json::Value>(content_).dump(-1, ' ', false, json::Value::error_handler_t::replace)};
    }
    prepared_ = true;
}

}  // namespace platform
