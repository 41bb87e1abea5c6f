#pragma once
// Checkpoints of write-ahead logs on a thread of its own: a connection handed
// to it (Connection::hand_off_checkpoints) no longer checkpoints inside the
// commit that filled its log, which would make that one commit copy the log
// into the file and sync both. A file is checkpointed, on a connection of its
// own and without waiting for its readers or writers, once its log has grown
// by the threshold since the last request: commits that land while a
// checkpoint runs keep the log from starting over, and asking again after
// each of them would sync the file once a commit.
//
// The thread starts with the first request and is joined on destruction. A
// forked child, which has none of its parent's threads, checkpoints nothing.
#include "sqlite/connection.hpp"

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace sqlite {

class BackgroundCheckpoints final : public CheckpointHandoff {
public:
    BackgroundCheckpoints();
    ~BackgroundCheckpoints();
    BackgroundCheckpoints(const BackgroundCheckpoints&) = delete;
    BackgroundCheckpoints& operator=(const BackgroundCheckpoints&) = delete;

    void log_grew(const char* file, int pages) override;

    // How many checkpoints have been run so far.
    std::size_t done() const;

private:
    void run();

    const pid_t owner_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::set<std::string> grown_;
    // The log's length when each file was last asked for.
    std::map<std::string, int, std::less<>> asked_at_;
    bool stopping_ = false;
    std::size_t done_ = 0;
    std::thread thread_;
};

}  // namespace sqlite
