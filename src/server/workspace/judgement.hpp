#pragma once
// Whether a write stands against the server's copy. The server knows the
// incoming record (with the client's `updatedAt`), the writer's client id, and
// its own copy with the client that wrote it. Clocks of devices differ, so
// different writers are ordered by their edit times corrected by each
// client's estimated clock offset (the server's clock); the same writer by its
// own stamps, which skew cannot disturb.
#include <cstdint>
#include <optional>
#include <string>

namespace server_workspace {

// The server's copy of one object.
struct Stored {
    std::int64_t seq = 0;
    bool deleted = false;
    std::int64_t updated_at = 0;  // the record's own stamp
    std::int64_t edit_at = 0;  // its corrected edit time
    std::int64_t deleted_at = 0;  // server time of the delete, for a tombstone
    std::string writer;  // the x-zintra-client that wrote it, or ""
    std::string text;  // canonical record, "" for a tombstone
};

struct Incoming {
    std::string text;  // canonical
    std::int64_t updated_at = 0;
    std::int64_t edit_at = 0;
    std::string writer;
    std::optional<std::int64_t> base_updated_at;  // a note's x-base-updated-at
};

enum class Verdict {
    unchanged,  // the same content: nothing new (a re-send after a lost answer)
    store,
    stale,  // the server's copy stands
    deleted,  // a tombstone stands
};

struct Judgement {
    Verdict verdict;
    // Store with `updatedAt` one past the server copy's, so that devices that
    // merge by raw stamps keep the accepted write instead of pushing the old one back.
    bool stamp_past_server_copy = false;
};

// The sync v2 PUT, which carries no base version.
Judgement judge_v2_write(const Incoming& incoming, const std::optional<Stored>& existing);
// The legacy PUT: last writer wins, except over a delete made after the edit.
Judgement judge_plain_write(const Incoming& incoming, const std::optional<Stored>& existing);

// The largest `updatedAt - received_at` over a client's recent writes: a save is
// pushed at once, so the largest sample is about the offset of its clock;
// writes queued offline only give smaller ones.
std::int64_t clock_offset(const std::string& samples);
// The samples with one more, keeping the latest 50.
std::string add_clock_sample(const std::string& samples, std::int64_t sample);

// A stored `updatedAt` is never more than 5 minutes ahead of the server, so
// one fast clock cannot win every later raw-stamp merge for days.
inline constexpr std::int64_t clock_lead_limit_ms = 5 * 60 * 1000;

}  // namespace server_workspace
