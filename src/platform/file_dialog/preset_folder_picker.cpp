// A folder picker that answers with a folder named in the environment, for the
// end-to-end tests, which cannot reach into the system's own picker window. Save
// dialogs stay the system's.
#include <cstdlib>
#include <utility>

#include "platform/file_dialog/file_dialogs.hpp"

namespace platform {
namespace {

constexpr const char* preset_variable = "ZINTRA_TEST_PICKED_FOLDER";

class PresetFolderPicker final : public FileDialogs {
public:
    PresetFolderPicker(std::unique_ptr<FileDialogs> system, std::string folder)
        : system_(std::move(system))
        , folder_(std::move(folder))
    {
    }
    void save(SaveDialogRequest request, SaveDialogAnswer answer) override
    {
        system_->save(std::move(request), std::move(answer));
    }
    void pick_folder(DialogAnswer answer) override { answer(folder_); }
    void settle_pending() override { system_->settle_pending(); }

private:
    std::unique_ptr<FileDialogs> system_;
    std::string folder_;
};

}  // namespace

std::unique_ptr<FileDialogs> file_dialogs(MainThread& main_thread)
{
    auto system = native_file_dialogs(main_thread);
    const char* preset = std::getenv(preset_variable);
    if (preset == nullptr || *preset == '\0')
        return system;
    return std::make_unique<PresetFolderPicker>(std::move(system), preset);
}

}  // namespace platform
