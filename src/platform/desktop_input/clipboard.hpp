#pragma once
// The desktop clipboard. Text put there is served to other programs by this program
// for as long as it owns the clipboard. Callable from any thread.
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "platform/desktop_input/foreground.hpp"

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
    // Called just before the paste keys go out: from now on only a fetch of the text by
    // the program owning `target` (by any program without a target) counts as the paste.
    // A clipboard manager fetches every new text at once, and must not be taken for it.
    virtual void await_paste_by(std::optional<NativeWindow> target) = 0;
    // Waits until the paste awaited has fetched the text of the last set_text, up to
    // `timeout`; false when it did not.
    virtual bool wait_until_served(std::chrono::milliseconds timeout) = 0;
};

}  // namespace platform
