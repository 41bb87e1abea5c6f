#pragma once
// One note's collaboration socket task: connect, relay frames both ways,
// reconnect after a lost connection, and end on the stop signal or a closed
// queue. It reports only through zintra://note-collab events: "reset" after
// each connection, "frame" for each binary message from the server and
// "closed" once at the end. It belongs to `owner`, the user signed in when the
// note was opened: once somebody else is signed in it never connects again.
#include "note_collab/mailbox.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace note_collab {

class CollabRegistry;

boost::asio::awaitable<void> run_note_collab_connection(CollabRegistry& registry, std::string note_id,
                                                        std::optional<std::string> owner,
                                                        std::shared_ptr<FrameMailbox> mailbox);

}  // namespace note_collab
