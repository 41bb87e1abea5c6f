#pragma once
// Loading a whole collection: every row newest first, chunked objects put
// back together, each object decrypted and parsed. An object that does not
// decrypt or parse is skipped and counted, and one warning line on standard
// error reports the count; the next sync replaces it. Only a failure to open
// or read the database, a malformed chunk description or a vault key that
// cannot be had fails the load.
#include "local_store/record_policy.hpp"
#include "result/try.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace local_store {

class UserStore;

// Hands the plaintext of every decrypted object to `accept`, in list order:
// plain rows newest first (equal stamps by id), then reassembled chunked
// objects by id. Each text is handed over as soon as it is opened, while it
// is still in the cache, and is valid only during the call; `accept` answers
// false when its reader refuses it. Returns the number of skipped objects,
// after warning of them.
std::expected<std::size_t, std::string> scan_collection(UserStore& store, std::string_view collection,
                                                        const std::function<bool(std::string_view)>& accept);

// As scan_collection, each text handed over with its row's stamp (the time the row
// was last written locally). Plain rows come newest stamp first, so no later text's
// row is newer than the one before; a chunked object, which comes after them all,
// has row_stamp_unknown.
using StampedAccept = std::function<bool(std::string_view text, std::int64_t row_stamp)>;
inline constexpr std::int64_t row_stamp_unknown = std::numeric_limits<std::int64_t>::max();
std::expected<std::size_t, std::string> scan_collection_stamped(UserStore& store, std::string_view collection,
                                                                const StampedAccept& accept);

// A large load's reader of texts, which runs on several threads.
struct ParallelReader {
    // Room for `count` records: called beside the row reads with the number
    // of rows counted before, before any read, then with the number of slots
    // used, which is larger only when rows were written in between.
    std::function<void(std::size_t count)> make_room;
    // Reads the text at `slot` in the list, on any of the threads, each slot
    // once; false when the reader refuses the text. Slots of plain rows that
    // did not decrypt stay unread.
    std::function<bool(std::size_t slot, std::string_view text)> read;
};

// As scan_collection, the rows decrypted and the texts read on a few threads.
// It costs more CPU time than one thread reading (each row is copied for the
// threads, and every slot made before it is filled) and takes less time by
// the clock.
std::expected<std::size_t, std::string> scan_collection_in_parallel(UserStore& store, std::string_view collection,
                                                                    std::size_t expected_rows,
                                                                    const ParallelReader& reader);

// From this many rows on, a load spreads its work over a few threads; below
// it, starting them would cost more than they save.
inline constexpr std::size_t parallel_load_rows = 12'000;

// The number of the collection's rows, chunk rows and tombstones included:
// enough room for every record it holds. Only a measure of the room to make:
// a load reads every row whatever it says.
std::expected<std::size_t, std::string> count_rows(UserStore& store, std::string_view collection);

// Reads `text` into `record`, a record just made: in place when the policy
// can, else parsed and moved there.
template <PayloadPolicy P>
bool read_record_into(std::string_view text, typename P::Record& record)
{
    if constexpr (ParsesInPlace<P>) {
        return P::parse_into(text, record).has_value();
    } else {
        auto parsed = P::parse(text);
        if (!parsed)
            return false;
        record = std::move(*parsed);
        return true;
    }
}

// Records are read straight into their slots, on several threads; a slot
// whose text was refused is closed up after.
template <PayloadPolicy P>
std::expected<std::vector<typename P::Record>, std::string>
load_collection_in_parallel(UserStore& store, std::string_view collection, std::size_t rows)
{
    std::vector<typename P::Record> records;
    std::vector<char> filled;
    auto make_room = [&](std::size_t count) {
        if (records.size() < count) {
            records.resize(count);
            filled.resize(count);
        }
    };
    auto read = [&](std::size_t slot, std::string_view text) {
        if (!read_record_into<P>(text, records[slot]))
            return false;
        filled[slot] = 1;
        return true;
    };
    TRY(scan_collection_in_parallel(store, collection, rows, {make_room, read}));
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        if (filled[slot]) {
            if (kept != slot)
                records[kept] = std::move(records[slot]);
            ++kept;
        }
    }
    records.resize(kept);
    return records;
}

template <PayloadPolicy P>
std::expected<std::vector<typename P::Record>, std::string> load_collection(UserStore& store,
                                                                            std::string_view collection)
{
    using Record = typename P::Record;
    const std::size_t rows = TRY(count_rows(store, collection));
    if constexpr (std::default_initializable<Record> && std::is_move_assignable_v<Record>) {
        if (rows >= parallel_load_rows)
            return load_collection_in_parallel<P>(store, collection, rows);
    }
    std::vector<Record> records;
    records.reserve(rows);
    TRY(scan_collection(store, collection, [&records](std::string_view text) {
        if constexpr (ParsesInPlace<P>) {
            records.emplace_back();
            if (read_record_into<P>(text, records.back()))
                return true;
            records.pop_back();
            return false;
        } else {
            auto record = P::parse(text);
            if (!record)
                return false;
            records.push_back(std::move(*record));
            return true;
        }
    }));
    return records;
}

}  // namespace local_store
