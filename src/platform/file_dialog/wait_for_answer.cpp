#include <future>
#include <memory>

#include "platform/file_dialog/file_dialogs.hpp"

namespace platform {
namespace {

using Outcome = std::optional<std::optional<std::string>>;

// Settles its promise once: with the dialog's answer, or, when every copy of the
// callback is dropped unanswered, with none.
class OneShotAnswer {
public:
    ~OneShotAnswer()
    {
        if (!settled_)
            promise_.set_value(std::nullopt);
    }
    void settle(std::optional<std::string> path)
    {
        if (settled_)
            return;
        settled_ = true;
        promise_.set_value(Outcome(std::move(path)));
    }
    std::future<Outcome> future() { return promise_.get_future(); }

private:
    std::promise<Outcome> promise_;
    bool settled_ = false;
};

}  // namespace

std::optional<std::optional<std::string>> wait_for_answer(const std::function<void(DialogAnswer)>& ask)
{
    auto answer = std::make_shared<OneShotAnswer>();
    std::future<Outcome> outcome = answer->future();
    ask([answer](std::optional<std::string> path) { answer->settle(std::move(path)); });
    answer.reset();
    return outcome.get();
}

}  // namespace platform
