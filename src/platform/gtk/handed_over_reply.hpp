#pragma once
// Large command answers skip the reply value: the program sends the text to the
// page's web process as a message of bytes, the app's web process extension makes
// it a string in the page's bridge, and only then is the page's call answered,
// with the number the text was filed under. A reply value is converted through
// a script engine in the program, hashed, copied and converted again in the web
// process, which for a long list costs more than the bytes' whole journey.
#include <cstddef>

namespace platform {

// The message's name; its parameters are (t ay): the number, then the UTF-8 text.
inline constexpr char handed_over_reply_message[] = "zintra:handed-over-reply";
// From this size on an answer is handed over: below it, the extra round trip to
// the web process costs more than the conversions it spares.
inline constexpr std::size_t handed_over_reply_size = 256 * 1024;
// The extension's folder, beside the executable.
inline constexpr char page_extension_folder[] = "web-extensions";

}  // namespace platform
