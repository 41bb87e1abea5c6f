/*
 * Puts bytes from the page into a file the user picks: it opens a save dialog with a proposed name
 * and filter, waits for the answer and replaces the chosen file's content.
 */
#include "save_file/save_file_as.hpp"

#include <fmt/format.h>

#include <optional>

#include "atomic_file/atomic_file.hpp"
#include "save_file/suggested_name.hpp"
#include "text/utf8.hpp"

namespace save_file {
namespace {

platform::SaveDialogRequest dialog_request(const std::string& name)
{
    platform::SaveDialogRequest request{suggested_file_name(name), {}};
    if (auto filter = extension_filter(name))
        request.filters.push_back(std::move(*filter));
    return request;
}

}  // namespace

command::CommandResult save_file_as(command::State<platform::FileDialogs> dialogs, std::string name,
                                    std::vector<std::uint8_t> bytes)
{
    auto answer = platform::wait_for_answer(
        [&](platform::DialogAnswer settle) { dialogs->save(dialog_request(name), std::move(settle)); });
    if (!answer)
        return std::unexpected("the save dialog closed unexpectedly");
    // Two layers: the outer one fails when the dialog gave no answer, the inner one is empty when
    // the user cancelled.
    const std::optional<std::string>& path = *answer;
    if (!path)
        return json::Value(nullptr);
    if (auto written = atomic_file::replace_file(*path, bytes); !written)
        return std::unexpected(fmt::format("could not write the file: {}", written.error()));
    // A path need not be valid UTF-8, so the answer may differ from the path written.
    return json::Value(text::lossy_utf8(*path));
}

}  // namespace save_file
