#pragma once
// The desktop clipboard. Text put there is served to other programs by this program
// for as long as it owns the clipboard. Callable from any thread.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace platform {

struct ClipboardContents {
    std::optional<std::string> text;  // UTF-8
    // The owner also offers something that is not text (a picture, files, rich text):
    // putting text there loses it.
    bool other_content = false;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // What the clipboard holds now; an error when its owner did not answer.
    virtual std::expected<ClipboardContents, std::string> read() = 0;
    // Takes the clipboard with this text. Each later call replaces it.
    virtual std::expected<void, std::string> set_text(std::string text) = 0;
    // Waits until another program has fetched the text of the last set_text since it
    // was set (a paste), up to `timeout`; false when none did.
    virtual bool wait_until_served(std::chrono::milliseconds timeout) = 0;
};

}  // namespace platform
