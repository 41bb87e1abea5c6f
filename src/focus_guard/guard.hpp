#pragma once
// The focus guard: one per process. It knows whether a session runs, how far
// the user has drifted, which nudge waits for an answer and which
// applications are granted an exception. Every operation takes the one lock
// and returns copies; the guard never emits events, opens windows or stores.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "focus_guard/sample.hpp"
#include "records/focus.hpp"

namespace focus_guard {

// What a nudge that fires hands the monitor.
struct TickOutcome {
    records::FocusState state;
    records::FocusNudge nudge;
    records::FocusHistoryEntry history_entry;
    bool show_window = false;
};

struct ShieldTarget {
    std::optional<std::uint64_t> window{};
    std::string process{};  // ASCII lower case
    std::string label{};
    std::vector<std::string> signals{};
    std::optional<std::string> sessionLabel{};
    std::optional<std::uint32_t> processId{};

    bool operator==(const ShieldTarget&) const = default;
};

// Leave the shield as it is, take it down, or raise it over the target.
struct ShieldKeep {
    bool operator==(const ShieldKeep&) const = default;
};
struct ShieldClear {
    bool operator==(const ShieldClear&) const = default;
};
using ShieldDecision = std::variant<ShieldKeep, ShieldClear, ShieldTarget>;

// The recent application switches, read only by the scoring.
struct SwitchTracker {
    std::optional<std::int64_t> last_nudge_at{};
    std::deque<std::int64_t> switch_times{};
    std::optional<std::string> last_app_key{};
};

// Whose a session is: a value that changes whenever the signed-in user
// does, noted when a session starts.
using SessionOwner = std::function<std::uint64_t()>;

class FocusGuard {
public:
    // `own_process_id`: windows of this process never change the shield.
    FocusGuard(records::FocusGuardSettings settings, std::uint32_t own_process_id, SessionOwner owner = {});

    records::FocusState start_session(std::uint64_t default_minutes, const records::FocusSessionStartRequest& request,
                                      std::int64_t now);
    records::FocusState pause_session(records::PauseReason reason, std::int64_t now);
    records::FocusState resume_session(std::int64_t now);
    records::FocusState end_session();
    records::FocusState acknowledge_nudge(const records::FocusNudgeAcknowledgeRequest& request, std::int64_t now);
    // The clamped settings now in force.
    records::FocusGuardSettings replace_settings(const records::FocusGuardSettings& settings, std::int64_t now);

    struct Granted {
        records::FocusState state;
        records::FocusShieldGrant grant;
    };
    // Nothing while no session runs or when the process is blank.
    std::optional<Granted> grant_exception(const records::FocusShieldGrantRequest& request, std::int64_t now);

    // Scores one poll sample; a result only when a nudge fires.
    std::optional<TickOutcome> guard_tick(ForegroundSample sample);
    ShieldDecision decide_shield(const ForegroundSample& sample);

    std::uint64_t read_poll_interval() const;
    records::FocusGuardSettings read_focus_guard_settings() const;
    records::FocusState snapshot_focus_state() const;
    // Whether the session that started at `started_at` still runs, and
    // belongs to whoever `owner` says is signed in now.
    bool runs_session_of_current_user(std::int64_t started_at) const;

private:
    struct Evaluation {
        std::string sentence;
        std::vector<std::string> signals;
        std::optional<std::string> host;
        bool should_nudge = false;
    };
    Evaluation evaluate_sample(ForegroundSample& sample);
    ShieldDecision compute_shield_decision(const ForegroundSample& sample) const;
    void pause_for_drift(records::PauseReason reason, std::int64_t now);
    void close_pause(std::int64_t now);
    void clear_tracker();
    void reset_app_trail();

    mutable std::mutex lock_;
    records::FocusState state_;
    SwitchTracker tracker_;
    records::FocusGuardSettings settings_;
    std::uint32_t own_process_id_;
    SessionOwner owner_;
    std::uint64_t session_owner_ = 0;
};

}  // namespace focus_guard
