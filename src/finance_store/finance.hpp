#pragma once
// The finance document: one object, `root` of the collection `finance`,
// stored whole in the user's store and sent whole to the server.
//
// The server's copy replaces the local one whenever it can be fetched, with
// one exception that keeps every edit: a save stores the document with the
// row's dirty mark set, in the same transaction, and only a push the server
// accepted clears it again (and only while the row is still the version that
// was pushed). While the mark is set, a load pushes the local document first
// and never stores the server's copy over it.
//
// Every run works on the store of the user it started for; callers hold the
// collection's lock from the load to the end of the save, so that overlapping
// edits apply one after the other instead of overwriting each other.
#include "records/finance.hpp"
#include "sync_collection/services.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace finance_store {

inline constexpr std::string_view collection = "finance";
inline constexpr std::string_view root_id = "root";
inline constexpr std::string_view import_marker = "backend_import.finance.workspace.v1";
// Where the one-time import keeps the local document when the server's copy
// also holds data: on this device only, never sent.
inline constexpr std::string_view set_aside_collection = "finance_set_aside";
inline constexpr std::string_view set_aside_id = "before_import";

using sync_collection::Services;
using Status = std::expected<void, std::string>;
using Document = std::expected<records::FinanceData, std::string>;

// True when the document holds no user data at all: every list empty and
// every setting at its default.
bool finance_is_empty(const records::FinanceData& document);

// The stored document, or the default one when none is stored (or the stored
// one cannot be read).
Document read_local_finance(local_store::UserStore& store);

// The server's copy; GET "/v1/workspace/finance".
Document fetch_finance(const Services& run);

// PUT "/v1/workspace/finance/root" with the whole document.
Status push_finance(const Services& run, const records::FinanceData& document);

// Once per store: the server's copy and the local one are compared by
// whether each holds data. An empty side takes the other's; when both hold
// data the server's copy is stored and the local one set aside.
Status import_finance_once(const Services& run);

// The document to edit or show: the server's copy when it can be had and no
// local edit is waiting to be pushed, else the local one.
Document load_finance(const Services& run);

// Stores the document (failing only when that fails), then tries the import
// and the push; an edit the server did not take stays marked for the next load.
Status save_finance(const Services& run, const records::FinanceData& document);

}  // namespace finance_store
