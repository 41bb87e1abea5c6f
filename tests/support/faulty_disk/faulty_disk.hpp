#pragma once
// A disk that fails when told to, for SQLite: while a FaultyDisk lives, every
// database file this process opens goes through a VFS that wraps the usual one
// and counts the file writes and syncs (both together, from one). Told to fail
// at the nth, that one answers an I/O error as a full or failing disk would,
// and with `persist` so does every one after it, until told otherwise.
// It also keeps each file as it was at its last sync, which is all of it a
// power cut would leave.
#include <cstdint>
#include <filesystem>

namespace faulty_disk {

class FaultyDisk {
public:
    FaultyDisk();  // registers the VFS as the default one
    ~FaultyDisk();  // and puts the one before it back
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Starts counting afresh; 0: nothing fails.
    void fail_at(std::uint64_t nth, bool persist = false);
    // Writes and syncs since the last fail_at, the failed ones included.
    std::uint64_t operations() const;
    // Whether any operation has failed since the last fail_at.
    bool has_failed() const;
    // Writes into `folder` the files of `from` as a power cut now would leave
    // them: each as of its last sync, one never synced left out.
    void cut_power(const std::filesystem::path& from, const std::filesystem::path& folder) const;
};

}  // namespace faulty_disk
