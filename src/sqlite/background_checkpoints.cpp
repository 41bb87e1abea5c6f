#include "sqlite/background_checkpoints.hpp"

#include <unistd.h>

namespace sqlite {

BackgroundCheckpoints::BackgroundCheckpoints()
    : owner_(::getpid())
{
}

BackgroundCheckpoints::~BackgroundCheckpoints()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (!thread_.joinable())
        return;
    if (::getpid() == owner_)
        thread_.join();
    else
        thread_.detach();  // the parent's thread, of which a child has no copy
}

void BackgroundCheckpoints::log_grew(const char* file, int pages)
{
    if (::getpid() != owner_)
        return;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        auto [asked, first] = asked_at_.try_emplace(file, pages);
        // A shorter log than last time has started over since.
        if (!first && pages < asked->second + threshold && pages >= asked->second)
            return;
        asked->second = pages;
        grown_.insert(file);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

std::size_t BackgroundCheckpoints::done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

void BackgroundCheckpoints::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !grown_.empty(); });
        if (stopping_)
            return;
        auto file = std::move(grown_.extract(grown_.begin()).value());
        lock.unlock();
        // A file removed meanwhile is left alone rather than made again. A
        // checkpoint that fails (the file busy past the timeout) waits for the
        // next commit that finds the log grown.
        if (auto connection = Connection::open_existing(file))
            (void)connection->checkpoint();
        lock.lock();
        ++done_;
    }
}

}  // namespace sqlite
