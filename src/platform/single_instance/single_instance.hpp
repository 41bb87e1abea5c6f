#pragma once
// One running instance per user. The first launch takes an exclusive lock on a file in
// the user's runtime folder and listens on a Unix socket beside it; a later launch
// finds the lock taken, connects, hands over its arguments and working directory, and
// ends. Only peers of the same user are heard (SO_PEERCRED).
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "platform/single_instance/handover.hpp"

namespace platform {

// Called on the listener's own thread for every well-formed hand-over. Answers whether
// this instance took it: one that is ending says no, and the second launch tries again.
using HandoverHandler = std::function<bool(Handover)>;

// The running instance: listens until destroyed (or released before a restart).
class PrimaryInstance {
public:
    ~PrimaryInstance();
    PrimaryInstance(const PrimaryInstance&) = delete;
    PrimaryInstance& operator=(const PrimaryInstance&) = delete;

    // Stops listening and gives up the lock, so that a new process can take over.
    void release();

    struct Parts;
    explicit PrimaryInstance(std::unique_ptr<Parts> parts);

private:
    std::unique_ptr<Parts> parts_;
};

// This launch handed over to the running instance and should end.
struct HandedOver { };

using InstanceRole = std::variant<std::unique_ptr<PrimaryInstance>, HandedOver>;

// `folder`: where the lock and the socket live (see instance_folder). While the holder
// of the lock is ending (it refuses the hand-over, or is gone before it answers), the
// launch keeps trying for the lock. Fails with a one-line reason when neither role can
// be taken in time.
std::expected<InstanceRole, std::string> claim_single_instance(const std::string& folder, const Handover& self,
                                                               HandoverHandler on_handover);

// $XDG_RUNTIME_DIR/<identifier>, created 0700; without a runtime folder, a 0700
// folder of the user's own under the system's temporary folder. A folder owned by
// another user, or open to others, is refused.
std::expected<std::string, std::string> instance_folder(const std::string& identifier);

}  // namespace platform
