#include "save_file/save_file_as.hpp"

#include <fmt/format.h>

#include <future>
#include <memory>
#include <optional>

#include "atomic_file/atomic_file.hpp"
#include "save_file/suggested_name.hpp"
#include "text/utf8.hpp"

namespace save_file {
namespace {

struct DialogOutcome {
    bool answered = false;
    std::optional<std::string> path;
};

// Settles its promise once: with the dialog's answer, or, when every copy of the
// callback is dropped unanswered, with "closed".
class OneShotAnswer {
public:
    ~OneShotAnswer()
    {
        if (!settled_)
            promise_.set_value({});
    }
    void settle(std::optional<std::string> path)
    {
        if (settled_)
            return;
        settled_ = true;
        promise_.set_value({true, std::move(path)});
    }
    std::future<DialogOutcome> future() { return promise_.get_future(); }

private:
    std::promise<DialogOutcome> promise_;
    bool settled_ = false;
};

platform::SaveDialogRequest dialog_request(const std::string& name)
{
    platform::SaveDialogRequest request{suggested_file_name(name), {}};
    if (auto filter = extension_filter(name))
        request.filters.push_back(std::move(*filter));
    return request;
}

DialogOutcome ask_for_location(platform::FileDialogs& dialogs, const std::string& name)
{
    auto answer = std::make_shared<OneShotAnswer>();
    std::future<DialogOutcome> outcome = answer->future();
    dialogs.save(dialog_request(name), [answer](std::optional<std::string> path) { answer->settle(std::move(path)); });
    answer.reset();
    return outcome.get();
}

}  // namespace

command::CommandResult save_file_as(command::State<platform::FileDialogs> dialogs, std::string name,
                                    std::vector<std::uint8_t> bytes)
{
    DialogOutcome outcome = ask_for_location(*dialogs, name);
    if (!outcome.answered)
        return std::unexpected("the save dialog closed unexpectedly");
    if (!outcome.path)
        return json::Value(nullptr);
    if (auto written = atomic_file::replace_file(*outcome.path, bytes); !written)
        return std::unexpected(fmt::format("could not write the file: {}", written.error()));
    return json::Value(text::lossy_utf8(*outcome.path));
}

}  // namespace save_file
