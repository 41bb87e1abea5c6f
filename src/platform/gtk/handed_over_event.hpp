#pragma once
// An event's bytes skip the script: the program puts them in shared memory and
// sends the descriptor to the page's web process, where the app's web process
// extension hands the page's bridge the event with the bytes as a Uint8Array. In a
// script they would travel as Base64 inside a string literal, which the page's
// engine parses (about 3 ms for a 512 KiB batch of terminal output) and decodes
// again. Messages to a page and scripts evaluated in it take the same connection to
// its web process, which handles them in the order sent, so such an event keeps its
// place among the page's other events.

namespace platform {

// The message's name; its parameters are (ssst): the event's name, its payload's JSON
// text without the bytes, the field the bytes go in, and their size at the start of
// the one descriptor the message carries. The extension answers once the page's
// bridge has had the event.
inline constexpr char handed_over_event_message[] = "zintra:handed-over-event";
// What the extension sends to a page's view as soon as the page is made: events go
// by handed over bytes only to a page whose web process has the extension.
inline constexpr char page_extension_ready_message[] = "zintra:page-extension-ready";

}  // namespace platform
