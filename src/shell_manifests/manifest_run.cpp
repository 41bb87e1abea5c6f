/*
 * Carries out approved manifest steps inside one folder and collects their output, the journal of
 * changes and the reason for stopping early. For each step the stored command is rendered again,
 * compared with the approved text, planned, and run as a pipeline of built-in tools whose output
 * is piped on, written to a file or recorded. The journal belongs to the outcome and is handed
 * down by reference, so changes made before a failure are still in it. The confined variant does
 * the same work on a separate thread.
 */
#include "shell_manifests/manifest_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "command_confinement/confinement.hpp"
#include "result/try.hpp"
#include "shell_documents/reader_process.hpp"
#include "shell_jail/containment.hpp"
#include "shell_manifests/preparation.hpp"
#include "shell_review/manifest_review.hpp"
#include "shell_staging/staging.hpp"
#include "shell_tools/file_tools.hpp"
#include "shell_tools/tool_support.hpp"

namespace shell_manifests {
namespace {

namespace fs = std::filesystem;
using shell_syntax::CommandRefusal;
using shell_syntax::RedirectKind;
using shell_tools::Lines;

std::expected<std::string, CommandRefusal> read_whole(const fs::path& path)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer, and O_NOFOLLOW
    // makes it fail when the last part of the path is a link.
    shell_tools::FileDescriptor in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return std::unexpected(shell_tools::io_failure(shell_tools::last_error()));
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        // A signal that arrives before any data gives EINTR, which is no failure; the read is
        // simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(shell_tools::io_failure(shell_tools::last_error()));
        if (got == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

// Never over anything, not even through a link standing at the path. A file
// that takes the place of an older one gets that one's mode exactly, so a
// private file stays private.
std::expected<void, CommandRefusal> write_new_file(const fs::path& path, std::string_view content,
                                                   std::optional<mode_t> mode)
{
    // Creating the file with the wanted mode at once means it is at no moment more open than that.
    // Without a mode, 0666 is cut down by the umask, so 022 gives 0644.
    shell_tools::FileDescriptor out(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.value_or(0666)));
    if (out.get() < 0)
        return std::unexpected(shell_tools::io_failure(shell_tools::last_error()));
    // The umask also cuts the mode passed to open: 0664 under umask 022 arrives as 0644. Setting
    // it on the descriptor restores the exact bits.
    if (mode && ::fchmod(out.get(), *mode) != 0)
        return std::unexpected(shell_tools::io_failure(shell_tools::last_error()));
    while (!content.empty()) {
        ssize_t wrote = ::write(out.get(), content.data(), content.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return std::unexpected(shell_tools::io_failure(shell_tools::last_error()));
        // A write may take only part of the data, so the loop goes on with what is left until the
        // view is empty.
        content.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

bool appends(RedirectKind kind) { return kind == RedirectKind::append || kind == RedirectKind::err_append; }

// The old file goes to the staging folder first, so that undo can put it back;
// what an append keeps of it is read from there.
std::expected<std::string, CommandRefusal> redirect_output(const fs::path& root,
                                                           const shell_tools::PlannedRedirection& redirection,
                                                           const Lines& lines, records::Journal& journal)
{
    // A link that leads nowhere counts as not existing here, so it is not staged; the exclusive
    // create in write_new_file then refuses it.
    const fs::path& target = redirection.target;
    std::optional<fs::path> staged;
    std::error_code missing;
    if (fs::exists(target, missing))
        staged = TRY(shell_staging::set_aside_item(root, target, journal));
    if (target.has_parent_path())
        TRY(shell_tools::create_folders_journaled(target.parent_path(), journal));
    std::optional<mode_t> mode;
    struct stat status { };
    // The mode is read from the staged copy because the target's place is empty by now. Masking
    // with 07777 drops the file type bits and keeps the permissions: 0100600 becomes 0600.
    if (staged && ::stat(staged->c_str(), &status) == 0 && S_ISREG(status.st_mode))
        mode = status.st_mode & 07777;
    std::string content;
    if (appends(redirection.kind) && staged) {
        content = TRY(read_whole(*staged));
        // An old file without a final newline gets one, so that its last line does not run into
        // the first new one: "a" with the line "b" appended becomes "a\nb\n".
        if (!content.empty() && content.back() != '\n')
            content += '\n';
    }
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    TRY(write_new_file(target, content, mode));
    // Journaled after the entries for the folders made above it. Undo goes backwards, so the file
    // is taken out before those folders are removed, which works only once they are empty.
    journal.entries.push_back(records::CreatedEntry{target.native()});
    return fmt::format("wrote {} line{} to {}", lines.size(), lines.size() == 1 ? "" : "s",
                       shell_tools::display_relative(root, target));
}

// Runs the planned steps in order. A step marked as piped hands its output to the next one and
// leaves nothing in the record; the output of the others is appended to the recorded lines. The
// first failure returns at once, while the changes made so far stay in the caller's journal.
std::expected<records::RecordedStep, CommandRefusal> run_pipeline(const fs::path& root,
                                                                  const std::vector<shell_tools::PlannedStep>& planned,
                                                                  std::string command, records::Journal& journal)
{
    records::RecordedStep recorded{std::move(command)};
    std::optional<Lines> piped;
    for (const shell_tools::PlannedStep& step : planned) {
        // The context points into `piped`, so that value must stay alive until the tool has
        // returned; it is reset only afterwards.
        shell_tools::ToolContext ctx{root, step, journal, piped ? &*piped : nullptr};
        Lines output = TRY(step.tool->run(ctx));
        bool untrusted = step.tool->output_is_untrusted;
        if (!step.redirections.empty()) {
            // The output now lives in the file, and what goes on from here is the single "wrote
            // ..." line composed above. That line is not tool output, so the untrusted mark is
            // dropped for this step.
            output = {TRY(redirect_output(root, step.redirections.front(), output, journal))};
            untrusted = false;
        }
        // Once set, the mark stays for the whole record, even when the untrusted output was only
        // piped into a later step.
        recorded.untrusted = recorded.untrusted || untrusted;
        piped.reset();
        if (step.piped)
            piped = std::move(output);
        else
            std::ranges::move(output, std::back_inserter(recorded.lines));
    }
    return recorded;
}

records::RunDeviation deviation(std::string command, const CommandRefusal& refusal)
{
    return {std::move(command), shell_syntax::refusal_text(refusal)};
}

}  // namespace

std::string changed_files_reason(std::string_view approved, std::string_view now)
{
    return fmt::format("it covers different files now than when you approved it.\napproved: {}\nnow:      {}", approved,
                       now);
}

RunOutcome run_manifest_steps(const fs::path& folder, std::span<const records::ShellManifestStep> steps)
{
    RunOutcome outcome;
    auto root = canonical_folder(folder);
    // Without a folder no step is tried, so the deviation names no command.
    if (!root) {
        outcome.deviation = deviation("", root.error());
        return outcome;
    }
    for (const records::ShellManifestStep& step : steps) {
        // Rendered just before its own turn, not for all steps up front. If an earlier step
        // changes what this command renders to, the comparison below stops the run here.
        auto rendered = shell_review::render_manifest_command(*root, step.source);
        if (!rendered) {
            outcome.deviation = deviation(step.source, rendered.error());
            return outcome;
        }
        if (*rendered != step.expanded) {
            outcome.deviation = records::RunDeviation{step.source, changed_files_reason(step.expanded, *rendered)};
            return outcome;
        }
        auto planned = shell_review::plan_manifest_command(*root, step.expanded);
        if (!planned) {
            outcome.deviation = deviation(step.expanded, planned.error());
            return outcome;
        }
        // On failure the step is left out of `steps`, but what it had already changed is in the
        // journal, because the pipeline writes there directly.
        auto recorded = run_pipeline(*root, *planned, step.expanded, outcome.journal);
        if (!recorded) {
            outcome.deviation = deviation(step.expanded, recorded.error());
            return outcome;
        }
        outcome.steps.push_back(std::move(*recorded));
    }
    return outcome;
}

RunOutcome run_confined_manifest_steps(const fs::path& folder, std::span<const records::ShellManifestStep> steps)
{
    command_confinement::Confinement confinement = command_confinement::detect_confinement();
    // With any other kind of confinement the steps run on the calling thread.
    if (confinement.kind != command_confinement::ConfinementKind::landlock)
        return run_manifest_steps(folder, steps);
    RunOutcome outcome;
    // The thread writes to `outcome` and uses `folder` and `steps` by reference. The join below
    // keeps all of them alive long enough and makes the result visible to the caller.
    std::thread confined([&] {
        // The document reader is this program's own helper, run from where it lies.
        command_confinement::Grant grant{
            shell_jail::canonical_or_same(folder), false, {shell_documents::reader_program()}};
        // If confinement cannot be entered, no step runs: the outcome carries only this deviation
        // and an empty journal.
        if (auto entered = command_confinement::confine_this_thread(confinement, grant); !entered) {
            outcome.deviation =
                records::RunDeviation{"", "the run could not be confined to the folder: " + entered.error()};
            return;
        }
        outcome = run_manifest_steps(folder, steps);
    });
    confined.join();
    return outcome;
}

}  // namespace shell_manifests
