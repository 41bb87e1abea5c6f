/*
 * Stands in for the native dialogs by passing each request's callback through one decision: drop
 * it, keep it open, or answer it. The lock taken by the request is handed along to that decision,
 * which releases it before calling back. Settling cancels the dialogs kept open and makes later
 * requests come back cancelled.
 */
#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog/file_dialogs.hpp"

namespace platform {

// Answers every dialog at once with a preset path (none: cancelled), recording
// requests; or, with `leave_open`, keeps each dialog open until settle_pending().
class FakeFileDialogs final : public FileDialogs {
public:
    void save(SaveDialogRequest request, SaveDialogAnswer answer) override
    {
        std::unique_lock lock(mutex_);
        requests.push_back(request);
        answer_with(std::move(lock), std::move(answer));
    }
    void pick_folder(DialogAnswer answer) override
    {
        std::unique_lock lock(mutex_);
        answer_with(std::move(lock), std::move(answer));
    }
    void settle_pending() override
    {
        std::vector<SaveDialogAnswer> open;
        {
            std::lock_guard lock(mutex_);
            settled_ = true;
            open.swap(open_);
        }
        // Answers run after the lock is released, so a callback may open another dialog; with
        // settled_ set, that one is cancelled at once instead of joining the list.
        for (auto& answer : open)
            answer(std::nullopt);
    }
    std::size_t open_dialogs()
    {
        std::lock_guard lock(mutex_);
        return open_.size();
    }

    std::vector<SaveDialogRequest> requests;
    std::optional<std::string> next_path;
    bool drop_answer = false;
    bool leave_open = false;

private:
    void answer_with(std::unique_lock<std::mutex> lock, DialogAnswer answer)
    {
        // Checked first, so it wins over `leave_open` and applies even after settling.
        if (drop_answer)
            return;  // the callback is destroyed unanswered
        if (leave_open && !settled_) {
            open_.push_back(std::move(answer));
            return;
        }
        // Once settled, the preset path is ignored and the answer is a cancellation.
        std::optional<std::string> path = settled_ ? std::nullopt : next_path;
        lock.unlock();
        answer(std::move(path));
    }
    std::mutex mutex_;
    std::vector<SaveDialogAnswer> open_;
    bool settled_ = false;
};

}  // namespace platform
