#pragma once
// Large command answers skip the reply value: the program puts the text in shared
// memory and sends its descriptor to the page's web process, the app's web process
// extension makes it a string in the page's bridge, and only then is the page's
// call answered, with the number the text was filed under. A reply value is
// converted through a script engine in the program, hashed, copied and converted
// again in the web process, and bytes sent in the message itself are copied
// through the socket several times: for a long list either costs more than the
// rest of the text's journey.
// An answer is handed over from large_reply_size on (platform/desktop/bridge.hpp):
// below it, the extra round trip to the web process costs more than the
// conversions it spares.

namespace platform {

// The message's name; its parameters are (tt): the number, then the text's size
// in bytes at the start of the one descriptor the message carries.
inline constexpr char handed_over_reply_message[] = "zintra:handed-over-reply";
// The extension's folder, beside the executable.
inline constexpr char page_extension_folder[] = "web-extensions";

}  // namespace platform
