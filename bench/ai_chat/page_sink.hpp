#pragma once
// The chat benchmarks' stand-in for the shell: each event becomes the text the
// page gets, counted.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/desktop/bridge.hpp"
#include "json/value.hpp"

namespace bench {

// Stands for the shell: each event becomes the text the page gets. The reader
// joins the deltas that arrive together, so what must arrive whole is the text.
class PageSink final : public platform::EventSink {
public:
    void emit(std::string, platform::Reply payload, std::optional<std::string>) override
    {
        payload.prepare_for_page();
        bytes += payload.page_text().size();
        ++events;
        auto event = json::Value::parse(payload.page_text(), nullptr, false);
        if (event.is_object() && event.value("kind", "") == "delta")
            delta_text_bytes += event.value("text", "").size();
        done = done || (event.is_object() && event.value("kind", "") == "done");
        last_event = std::chrono::steady_clock::now();
    }
    std::size_t events = 0;
    std::size_t bytes = 0;
    std::size_t delta_text_bytes = 0;
    bool done = false;
    std::chrono::steady_clock::time_point last_event{};
};

}  // namespace bench
