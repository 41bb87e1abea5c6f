#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog/file_dialogs.hpp"

namespace platform {

// Answers every dialog at once with a preset path (none: cancelled), recording requests.
class FakeFileDialogs final : public FileDialogs {
public:
    void save(SaveDialogRequest request, SaveDialogAnswer answer) override
    {
        requests.push_back(request);
        if (drop_answer)
            return;  // the callback is destroyed unanswered
        answer(next_path);
    }
    std::vector<SaveDialogRequest> requests;
    std::optional<std::string> next_path;
    bool drop_answer = false;
};

}  // namespace platform
