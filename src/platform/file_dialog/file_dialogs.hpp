#pragma once
// The system's native file dialogs. Each call answers once, through its callback, on
// the main thread; the request may be made from any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/main_thread.hpp"

namespace platform {

struct FileFilter {
    std::string label;
    std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogRequest {
    std::string suggested_name;
    std::vector<FileFilter> filters;
};

// The chosen path, or none when the user cancelled.
using DialogAnswer = std::function<void(std::optional<std::string> path)>;
using SaveDialogAnswer = DialogAnswer;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual void save(SaveDialogRequest request, SaveDialogAnswer answer) = 0;
    // One existing folder, answered as a local path.
    virtual void pick_folder(DialogAnswer answer) = 0;
    // For the end of the process, once the main loop has stopped: every dialog still
    // open or waiting to be shown is answered as cancelled, here and now, and every
    // later request at once. A caller blocked on an answer is released.
    virtual void settle_pending() = 0;
};

// Asks through `ask` and blocks the calling (worker) thread until the dialog
// answers: the answer, or none when every copy of the callback was dropped
// unanswered.
std::optional<std::optional<std::string>> wait_for_answer(const std::function<void(DialogAnswer)>& ask);

// GtkFileChooserNative, shown on the main thread through `main_thread`.
std::unique_ptr<FileDialogs> native_file_dialogs(MainThread& main_thread);

// The native dialogs, except that the end-to-end tests may name, in the environment,
// the folder every folder picker answers with.
std::unique_ptr<FileDialogs> file_dialogs(MainThread& main_thread);

}  // namespace platform
