/*
 * Puts a SQLite VFS in front of the default one that can fail a chosen write or sync and remembers
 * what each file held at its last successful sync. SQLite calls the functions here, which pass the
 * work to the real VFS; write_file and sync_file first ask fails_now. cut_power writes the
 * remembered images to a folder, leaving out whatever was not synced. The state is global to the
 * process, so only one FaultyDisk may live at a time, and it must exist before the databases under
 * test are opened.
 */
#include "faulty_disk/faulty_disk.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace faulty_disk {
namespace {

// Writes and syncs since the last fail_at; the first is number 1. Truncations, deletions and
// shared-memory calls are not counted.
std::atomic<std::uint64_t> counted{0};
// Number of the operation to fail; 0 means none.
std::atomic<std::uint64_t> failing_at{0};
std::atomic<bool> persisting{false};
std::atomic<bool> failed{false};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs faulty_vfs{};

// Each file's content at its last sync, by path.
std::mutex images_mutex;
std::map<std::filesystem::path, std::string> synced_images;

// Our file, with the real VFS's file right behind it.
struct File {
    // Has to stay the first member: SQLite sees only an sqlite3_file at this address, and file_of
    // casts it back.
    sqlite3_file base;
    const char* name;  // SQLite's, valid while the file is open
    // The memory exists because szOsFile asks SQLite for sizeof(File) plus the real VFS's own
    // size.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* file_of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
sqlite3_file* real_of(sqlite3_file* file) { return file_of(file)->real(); }

// Whether this write or sync is one that fails.
bool fails_now()
{
    std::uint64_t number = ++counted;
    std::uint64_t at = failing_at.load();
    // With failing_at 3, operations 1 and 2 pass and 3 fails; 4 passes again unless `persisting`
    // is set, which fails all later ones too.
    bool fail = at != 0 && (number == at || (persisting && number > at));
    if (fail)
        failed = true;
    return fail;
}

int close_file(sqlite3_file* file) { return real_of(file)->pMethods->xClose(real_of(file)); }
int read_file(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset)
{
    return real_of(file)->pMethods->xRead(real_of(file), into, amount, offset);
}
int write_file(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset)
{
    // Refused before the real write, so the file keeps its old bytes.
    if (fails_now())
        return SQLITE_FULL;
    return real_of(file)->pMethods->xWrite(real_of(file), from, amount, offset);
}
int truncate_file(sqlite3_file* file, sqlite3_int64 size)
{
    return real_of(file)->pMethods->xTruncate(real_of(file), size);
}
int file_size(sqlite3_file* file, sqlite3_int64* size);

// The whole file as the real one holds it now.
int keep_synced_image(sqlite3_file* file)
{
    sqlite3_int64 size = 0;
    if (int rc = file_size(file, &size); rc != SQLITE_OK)
        return rc;
    std::string image(static_cast<std::size_t>(size), '\0');
    // An empty file needs no read but still gets an image, so cut_power recreates it empty.
    if (size > 0)
        if (int rc = real_of(file)->pMethods->xRead(real_of(file), image.data(), static_cast<int>(size), 0);
            rc != SQLITE_OK)
            return rc;
    // Taken only once the content is read, so the lock covers just the replacement of the older
    // image.
    std::lock_guard lock(images_mutex);
    synced_images[file_of(file)->name] = std::move(image);
    return SQLITE_OK;
}

int sync_file(sqlite3_file* file, int flags)
{
    // A failed sync leaves the previous image in place, so the writes since then are missing after
    // cut_power.
    if (fails_now())
        return SQLITE_IOERR_FSYNC;
    if (int rc = real_of(file)->pMethods->xSync(real_of(file), flags); rc != SQLITE_OK)
        return rc;
    // SQLite opens temporary files without a name; they have no path to file an image under. An
    // error while taking the image is reported as the sync's result.
    return file_of(file)->name ? keep_synced_image(file) : SQLITE_OK;
}
int file_size(sqlite3_file* file, sqlite3_int64* size)
{
    return real_of(file)->pMethods->xFileSize(real_of(file), size);
}
int lock_file(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }
int unlock_file(sqlite3_file* file, int level) { return real_of(file)->pMethods->xUnlock(real_of(file), level); }
int check_reserved_lock(sqlite3_file* file, int* out)
{
    return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int file_control(sqlite3_file* file, int op, void* argument)
{
    return real_of(file)->pMethods->xFileControl(real_of(file), op, argument);
}
int sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int device_characteristics(sqlite3_file* file)
{
    return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}
int shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return real_of(file)->pMethods->xShmMap(real_of(file), region, size, extend, out);
}
int shm_lock(sqlite3_file* file, int offset, int count, int flags)
{
    return real_of(file)->pMethods->xShmLock(real_of(file), offset, count, flags);
}
void shm_barrier(sqlite3_file* file) { real_of(file)->pMethods->xShmBarrier(real_of(file)); }
int shm_unmap(sqlite3_file* file, int delete_flag)
{
    return real_of(file)->pMethods->xShmUnmap(real_of(file), delete_flag);
}
// Memory-mapped pages would let writes bypass xWrite: none are handed out.
int fetch(sqlite3_file*, sqlite3_int64, int, void** page)
{
    *page = nullptr;
    // Success with a null page makes SQLite fall back to xRead.
    return SQLITE_OK;
}
int unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 tells SQLite that the shared-memory methods and fetch/unfetch are present. The entries
// are positional and must keep the order of sqlite3_io_methods.
const sqlite3_io_methods faulty_methods = {
    3,
    close_file,
    read_file,
    write_file,
    truncate_file,
    sync_file,
    file_size,
    lock_file,
    unlock_file,
    check_reserved_lock,
    file_control,
    sector_size,
    device_characteristics,
    shm_map,
    shm_lock,
    shm_barrier,
    shm_unmap,
    fetch,
    unfetch,
};

int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags)
{
    File* ours = file_of(file);
    // Stays null until the real open succeeds: SQLite calls xClose on a file with methods even if
    // its open failed, and close_file would then use a real file that is not open.
    ours->base.pMethods = nullptr;
    ours->name = name;
    int rc = real_vfs->xOpen(real_vfs, name, ours->real(), flags, out_flags);
    if (rc == SQLITE_OK && ours->real()->pMethods)
        ours->base.pMethods = &faulty_methods;
    return rc;
}

int delete_file(sqlite3_vfs*, const char* name, int sync_folder)
{
    {
        // A deleted file must not return after a power cut, so its image goes too.
        std::lock_guard lock(images_mutex);
        synced_images.erase(name);
    }
    return real_vfs->xDelete(real_vfs, name, sync_folder);
}
// This and the functions below hand over real_vfs instead of the pointer they receive, since the
// real functions expect their own VFS object.
int access_file(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return real_vfs->xAccess(real_vfs, name, flags, out);
}
int full_pathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return real_vfs->xFullPathname(real_vfs, name, size, out);
}
int randomness(sqlite3_vfs*, int size, char* out) { return real_vfs->xRandomness(real_vfs, size, out); }
int sleep_for(sqlite3_vfs*, int microseconds) { return real_vfs->xSleep(real_vfs, microseconds); }
int current_time(sqlite3_vfs*, double* out) { return real_vfs->xCurrentTime(real_vfs, out); }
int last_error(sqlite3_vfs*, int size, char* out) { return real_vfs->xGetLastError(real_vfs, size, out); }
int current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return real_vfs->xCurrentTimeInt64(real_vfs, out); }

}  // namespace

FaultyDisk::FaultyDisk()
{
    // Looked up before ours is registered; afterwards the default would be faulty_vfs, and the
    // calls would go round in circles.
    real_vfs = sqlite3_vfs_find(nullptr);
    faulty_vfs = {};
    // Version 2 covers xCurrentTimeInt64; version 3 would promise system-call methods that are not
    // set here.
    faulty_vfs.iVersion = 2;
    faulty_vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
    faulty_vfs.mxPathname = real_vfs->mxPathname;
    faulty_vfs.zName = "zintra-faulty-disk";
    faulty_vfs.xOpen = open_file;
    faulty_vfs.xDelete = delete_file;
    faulty_vfs.xAccess = access_file;
    faulty_vfs.xFullPathname = full_pathname;
    faulty_vfs.xRandomness = randomness;
    faulty_vfs.xSleep = sleep_for;
    faulty_vfs.xCurrentTime = current_time;
    faulty_vfs.xGetLastError = last_error;
    faulty_vfs.xCurrentTimeInt64 = current_time_int64;
    // The globals keep their values between instances, so the counters and images of an earlier
    // one are cleared.
    fail_at(0);
    {
        std::lock_guard lock(images_mutex);
        synced_images.clear();
    }
    // The 1 makes this the default VFS, so databases opened without naming a VFS use it.
    if (sqlite3_vfs_register(&faulty_vfs, 1) != SQLITE_OK)
        std::abort();
}

FaultyDisk::~FaultyDisk()
{
    sqlite3_vfs_unregister(&faulty_vfs);
    // Registering a known VFS again only makes it the default once more.
    sqlite3_vfs_register(real_vfs, 1);
}

// Numbering restarts here: fail_at(1) fails the very next write or sync, and fail_at(0) only
// counts.
void FaultyDisk::fail_at(std::uint64_t nth, bool persist)
{
    persisting = persist;
    failed = false;
    counted = 0;
    failing_at = nth;
}

std::uint64_t FaultyDisk::operations() const { return counted.load(); }

void FaultyDisk::cut_power(const std::filesystem::path& from, const std::filesystem::path& folder) const
{
    // Held for the whole copy, so a sync on another thread cannot change the images halfway
    // through.
    std::lock_guard lock(images_mutex);
    std::filesystem::create_directories(folder);
    for (const auto& [path, image] : synced_images) {
        // Takes only files directly in `from`. The comparison is textual: "/a/x/../b" matches
        // "/a/b", but symbolic links are not resolved and a trailing slash in `from` prevents a
        // match.
        if (path.parent_path().lexically_normal() != from.lexically_normal())
            continue;
        std::ofstream out(folder / path.filename(), std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
    }
}
bool FaultyDisk::has_failed() const { return failed.load(); }

}  // namespace faulty_disk
