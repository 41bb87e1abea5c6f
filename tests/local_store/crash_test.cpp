// A run of saves killed at every point of its disk writes in turn, as
// SQLite's own crash tests advance theirs: after each restart every object
// must be whole and hold either its last acknowledged content or that of
// the save in flight, with its outbox row beside it.
#include "local_store/collection_loader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/vault.hpp"
#include "store_fixture.hpp"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

// A file system layer over the default one that ends the process just before
// its n-th write, truncation or sync, as a kill at that instant would.
namespace kill_switch {

sqlite3_vfs* real_vfs = nullptr;
long operations_left = -1;  // -1: never
long operations_done = 0;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

void count_operation()
{
    ++operations_done;
    if (operations_left >= 0 && operations_left-- == 0)
        _exit(99);
}

int close_file(sqlite3_file* file)
{
    auto* real = real_of(file);
    int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return rc;
}
int read_file(sqlite3_file* f, void* out, int n, sqlite3_int64 at)
{
    return real_of(f)->pMethods->xRead(real_of(f), out, n, at);
}
int write_file(sqlite3_file* f, const void* in, int n, sqlite3_int64 at)
{
    count_operation();
    return real_of(f)->pMethods->xWrite(real_of(f), in, n, at);
}
int truncate_file(sqlite3_file* f, sqlite3_int64 size)
{
    count_operation();
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int sync_file(sqlite3_file* f, int flags)
{
    count_operation();
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int check_reserved(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int file_control(sqlite3_file* f, int op, void* arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
int sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int device_characteristics(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int shm_lock(sqlite3_file* f, int offset, int n, int flags)
{
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int shm_unmap(sqlite3_file* f, int remove) { return real_of(f)->pMethods->xShmUnmap(real_of(f), remove); }

const sqlite3_io_methods methods = {
    2,         close_file,     read_file,    write_file,  truncate_file,          sync_file, file_size, lock,
    unlock,    check_reserved, file_control, sector_size, device_characteristics, shm_map,   shm_lock,  shm_barrier,
    shm_unmap, nullptr,        nullptr,
};

int open_file(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags)
{
    auto* wrapper = reinterpret_cast<File*>(file);
    wrapper->base.pMethods = nullptr;
    wrapper->real = static_cast<sqlite3_file*>(sqlite3_malloc(real_vfs->szOsFile));
    std::memset(wrapper->real, 0, real_vfs->szOsFile);
    int rc = real_vfs->xOpen(real_vfs, name, wrapper->real, flags, out_flags);
    if (rc != SQLITE_OK) {
        sqlite3_free(wrapper->real);
        return rc;
    }
    wrapper->base.pMethods = &methods;
    return SQLITE_OK;
}
int delete_file(sqlite3_vfs*, const char* name, int sync) { return real_vfs->xDelete(real_vfs, name, sync); }
int access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return real_vfs->xAccess(real_vfs, name, flags, out);
}
int full_path(sqlite3_vfs*, const char* name, int size, char* out)
{
    return real_vfs->xFullPathname(real_vfs, name, size, out);
}
int randomness(sqlite3_vfs*, int n, char* out) { return real_vfs->xRandomness(real_vfs, n, out); }
int sleep_for(sqlite3_vfs*, int micros) { return real_vfs->xSleep(real_vfs, micros); }
int current_time(sqlite3_vfs*, double* out) { return real_vfs->xCurrentTime(real_vfs, out); }
int last_error(sqlite3_vfs*, int n, char* out) { return real_vfs->xGetLastError(real_vfs, n, out); }

// Makes the layer the default for every connection opened from now on.
void install(long kill_before_operation)
{
    static sqlite3_vfs vfs{};
    real_vfs = sqlite3_vfs_find(nullptr);
    vfs.iVersion = 1;
    vfs.szOsFile = sizeof(File);
    vfs.mxPathname = real_vfs->mxPathname;
    vfs.zName = "kill-switch";
    vfs.xOpen = open_file;
    vfs.xDelete = delete_file;
    vfs.xAccess = access;
    vfs.xFullPathname = full_path;
    vfs.xDlOpen = nullptr;
    vfs.xRandomness = randomness;
    vfs.xSleep = sleep_for;
    vfs.xCurrentTime = current_time;
    vfs.xGetLastError = last_error;
    operations_left = kill_before_operation;
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace kill_switch

// The run of saves: small and chunked objects, rewrites that grow an object
// into chunks and shrink it back, and a delete.
struct Step {
    std::string id;
    std::optional<std::string> text;  // nullopt: deleted
};

std::string large(char fill) { return std::string(1'600'000, fill); }

const std::vector<Step>& steps()
{
    static const std::vector<Step> run = {
        {"m0", "first"},      {"m1", "second"},   {"m0", "first, edited"}, {"m2", "third"},
        {"m1", std::nullopt}, {"m2", large('a')}, {"m2", "small now"},     {"m0", "last"},
    };
    return run;
}

// What the store must hold after the first `count` steps.
std::map<std::string, std::string> state_after(std::size_t count)
{
    std::map<std::string, std::string> state;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& step = steps()[i];
        if (step.text)
            state[step.id] = *step.text;
        else
            state.erase(step.id);
    }
    return state;
}

class CrashTest : public StoreTest {
protected:
    // Every memo the file holds now, by id; each row must read as one.
    std::map<std::string, std::string> stored_memos()
    {
        std::map<std::string, std::string> stored;
        auto unreadable = scan_collection(store(), "memos", [&](std::string_view text) {
            auto memo = MemoPolicy::parse(text);
            if (memo)
                stored[memo->id] = memo->text;
            return memo.has_value();
        });
        EXPECT_TRUE(unreadable) << unreadable.error();
        EXPECT_EQ(unreadable.value_or(1), 0u) << "unreadable rows";
        return stored;
    }

    // Runs the steps in a child that dies before its `kill_at`-th disk
    // operation (-1: never). After each finished step the child reports how
    // many operations it has made so far; returns those counts.
    std::vector<long> run_child(long kill_at)
    {
        int report[2];
        EXPECT_EQ(pipe(report), 0);
        pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            kill_switch::install(kill_at);
            auto store = UserStore::open(context());
            if (!store)
                _exit(1);
            for (const auto& step : steps()) {
                auto done = step.text ? put_object<MemoPolicy>(*store, "memos", step.id, Memo{step.id, *step.text, 1})
                                      : write_tombstone(*store, "memos", step.id, delete_marker(step.id));
                if (!done)
                    _exit(2);
                long operations = kill_switch::operations_done;
                (void)!write(report[1], &operations, sizeof operations);
            }
            _exit(0);
        }
        close(report[1]);
        std::vector<long> finished;
        for (long operations; read(report[0], &operations, sizeof operations) == sizeof operations;)
            finished.push_back(operations);
        close(report[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        int wanted = kill_at < 0 ? 0 : 99;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == wanted) << "the child ended by itself";
        return finished;
    }

    // Every row consistent, and the objects exactly those of one state.
    void expect_whole_store(std::size_t finished, long kill_at)
    {
        SCOPED_TRACE("killed before disk operation " + std::to_string(kill_at) + ", after " + std::to_string(finished) +
                     " finished saves");
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects o LEFT JOIN sync_outbox b USING (collection, object_id) "
                        "WHERE b.operation_id IS NOT o.operation_id"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox b LEFT JOIN sync_objects o USING (collection, object_id) "
                        "WHERE o.object_id IS NULL"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects m WHERE m.chunk_metadata IS NOT NULL "
                        "AND json_extract(m.chunk_metadata, '$.parentObjectId') IS NULL "
                        "AND json_extract(m.chunk_metadata, '$.total') IS NOT (SELECT COUNT(*) FROM sync_objects c "
                        "WHERE json_extract(c.chunk_metadata, '$.parentObjectId') = m.object_id)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);

        const auto stored = stored_memos();
        bool as_acknowledged = stored == state_after(finished);
        bool with_the_save_in_flight = finished < steps().size() && stored == state_after(finished + 1);
        EXPECT_TRUE(as_acknowledged || with_the_save_in_flight);
    }

    void start_over()
    {
        runs_.close_all();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(store_file().string() + suffix);
    }
};

// The first open by this build of a file an older one left, in a child that
// dies before its `kill_at`-th disk operation (-1: never); returns the
// operations the open made when it was not killed.
long open_in_child(const local_store::StoreContext& context, long kill_at)
{
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        kill_switch::install(kill_at);
        if (!UserStore::open(context))
            _exit(1);
        long operations = kill_switch::operations_done;
        (void)!write(report[1], &operations, sizeof operations);
        _exit(0);
    }
    close(report[1]);
    long operations = -1;
    (void)!read(report[0], &operations, sizeof operations);
    close(report[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (kill_at < 0 ? 0 : 99)) << "the open ended by itself";
    return operations;
}

// The first open of an older file brings it to the current form in one
// transaction. Killed at each of its disk operations in turn, it leaves the
// older file whole (the next open upgrades it) or the upgraded one, never a
// file of the new form with part of the old in it, and every record is there.
TEST_F(CrashTest, EveryKillPointOfAnOlderFilesUpgradeLeavesTheOldFileOrTheNewOne)
{
    ASSERT_TRUE(load_local_vault_key(store()));
    std::map<std::string, std::string> written;
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"m0", "first"}, {"m1", "second"}, {"m2", "third"}, {"m3", "fourth"}}) {
        ASSERT_TRUE(put_object<MemoPolicy>(store(), "memos", id, Memo{id, text, 1}));
        written[id] = text;
    }
    ASSERT_TRUE(write_tombstone(store(), "memos", "m1", delete_marker("m1")));
    written.erase("m1");
    // As the builds before the stored form was recorded left their files:
    // sealed bytes as text, and (older still) no row count, the triggers
    // before it, no list-order index.
    const auto older = folder_ / "older.sqlite3";
    write_as_an_older_build_left_it();
    raw_execute(R"sql(
        DROP INDEX sync_objects_list_order;
        DROP TRIGGER sync_objects_counted_insert;
        DROP TRIGGER sync_objects_counted_update;
        DROP TRIGGER sync_objects_counted_delete;
        ALTER TABLE sync_changes DROP COLUMN row_count;
    )sql");
    raw_execute("VACUUM INTO '" + older.string() + "'");
    auto restore_older = [&] {
        start_over();
        std::filesystem::copy_file(older, store_file());
    };
    // The file's form, the parts of its schema the upgrade adds and its rows
    // of sealed bytes held as BLOBs, read without the store's own open.
    auto file_state = [&] {
        auto db = must(sqlite::Connection::open(store_file()));
        auto read = [&](const std::string& sql) {
            auto statement = must(db.prepare(sql));
            EXPECT_TRUE(must(statement.step()));
            return must(statement.integer(0));
        };
        return std::tuple{read("PRAGMA user_version"),
                          read("SELECT COUNT(*) FROM pragma_table_info('sync_changes') WHERE name = 'row_count'") +
                              read("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_objects_list_order'") +
                              read("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"),
                          read("SELECT (SELECT COUNT(*) FROM sync_objects WHERE typeof(ciphertext) = 'blob') + "
                               "(SELECT COUNT(*) FROM sync_outbox WHERE typeof(nonce) = 'blob')"),
                          read("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'")};
    };
    const auto old_state = (restore_older(), file_state());
    ASSERT_EQ(std::get<1>(old_state), 0);
    ASSERT_EQ(std::get<2>(old_state), 0);

    restore_older();
    const long operations = open_in_child(context(), -1);
    ASSERT_GT(operations, 0);
    const auto new_state = file_state();
    ASSERT_EQ(std::get<0>(new_state), store_form);

    for (long kill_at = 0; kill_at < operations; ++kill_at) {
        SCOPED_TRACE("killed before disk operation " + std::to_string(kill_at) + " of " + std::to_string(operations));
        restore_older();
        open_in_child(context(), kill_at);
        const auto state = file_state();
        EXPECT_TRUE(state == old_state || state == new_state)
            << "form " << std::get<0>(state) << ", " << std::get<1>(state) << " upgraded parts, " << std::get<2>(state)
            << " rows of BLOBs";
        const auto stored = stored_memos();
        EXPECT_EQ(stored, written);
        EXPECT_EQ(file_state(), new_state) << "the next open finishes the upgrade";
        if (HasFailure())
            break;
    }
}

TEST_F(CrashTest, EveryKillPointOfARunOfSavesLeavesWholeObjects)
{
    ASSERT_TRUE(load_local_vault_key(store()));  // the children inherit the key entry
    start_over();
    auto boundaries = run_child(-1);
    ASSERT_EQ(boundaries.size(), steps().size());
    expect_whole_store(boundaries.size(), -1);

    // Every kill point of the small saves; the large one's hundreds of page
    // writes are crossed in even steps.
    std::vector<long> kill_points;
    long begin = 0;
    for (long end : boundaries) {
        const long stride = std::max(1L, (end - begin) / 16);
        for (long point = begin; point < end; point += stride)
            kill_points.push_back(point);
        begin = end;
    }
    for (long kill_at : kill_points) {
        start_over();
        auto finished = run_child(kill_at);
        expect_whole_store(finished.size(), kill_at);
        if (HasFailure())
            break;
    }
}

}  // namespace
