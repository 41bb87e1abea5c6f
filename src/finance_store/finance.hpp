#pragma once
// The finance document: one object, `root` of the collection `finance`,
// stored whole in the user's store and sent whole to the server.
//
// No edit is lost between devices: this device keeps the server's copy as it
// last saw it (the base, device-local), and every sync fetches the server's
// copy, merges the two edited copies against that base (merge.hpp), pushes
// the result when the server lacks any of it, and stores it. A save stores
// the document with the row's dirty mark set; the merged copy is stored
// clean once the server has taken it, and only while the row is still the
// version read before the sync began (else the sync runs again).
//
// A server that stamps its copy answers the stamp beside it; the push sends
// it back as its base, and a server whose copy moved on since (another
// device wrote between this device's read and its write) answers with its
// newer copy, which is merged against the same base and pushed again. A
// server without stamps takes the document as it comes.
//
// Every run works on the store of the user it started for; callers hold the
// collection's lock from the load to the end of the save, so that overlapping
// edits apply one after the other instead of overwriting each other.
#include "records/finance.hpp"
#include "sync_collection/services.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace finance_store {

inline constexpr std::string_view collection = "finance";
inline constexpr std::string_view root_id = "root";
inline constexpr std::string_view import_marker = "backend_import.finance.workspace.v1";
// The server's copy as this device last synced it: on this device only, never sent.
inline constexpr std::string_view base_collection = "finance_base";
// Where earlier versions kept the local document when the first sync met
// data on the server; merged into the document by the next sync.
inline constexpr std::string_view set_aside_collection = "finance_set_aside";
inline constexpr std::string_view set_aside_id = "before_import";

using sync_collection::Services;
using Status = std::expected<void, std::string>;
using Document = std::expected<records::FinanceData, std::string>;

// The stored document, or the default one when none is stored (or the stored
// one cannot be read).
Document read_local_finance(local_store::UserStore& store);

// The server's copy and its stamp (none from a server that keeps none).
struct ServerCopy {
    records::FinanceData document;
    std::optional<std::int64_t> stamp;
};

// GET "/v1/workspace/finance".
std::expected<ServerCopy, std::string> fetch_finance(const Services& run);

// PUT "/v1/workspace/finance/root" with the whole document, and with a base
// the stamp it was merged onto as `x-base-updated-at`. None: the server took
// it. A copy: the server's moved on since `base`, and this is it.
std::expected<std::optional<ServerCopy>, std::string>
push_finance(const Services& run, const records::FinanceData& document, std::optional<std::int64_t> base);

// Fetches the server's copy, merges it with the local one against the base,
// pushes what the server lacks and stores the result. The first sync of a
// store has no base: both sides' data is kept.
Status sync_finance(const Services& run);

// The document to show: synced when the server can be reached, else the local one.
Document load_finance(const Services& run);

// Stores the document (failing only when that fails), then tries the sync;
// an edit the server did not take stays marked for the next one.
Status save_finance(const Services& run, const records::FinanceData& document);

}  // namespace finance_store
