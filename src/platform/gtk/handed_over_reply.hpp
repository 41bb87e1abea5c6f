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
// A piece of an answer sent ahead of it (platform::AnswerPieces), handed over the
// same way; its parameters are (ttt): the answer's stream of pieces, the piece's
// place in it, then the text's size. The page's bridge parses it as it comes and
// keeps it for the answer, which names the stream.
inline constexpr char answer_piece_message[] = "zintra:answer-piece";
// The pieces of the stream (t) will not be joined: the call failed.
inline constexpr char answer_pieces_dropped_message[] = "zintra:answer-pieces-dropped";
// The extension's folder, beside the executable.
inline constexpr char page_extension_folder[] = "web-extensions";

}  // namespace platform
