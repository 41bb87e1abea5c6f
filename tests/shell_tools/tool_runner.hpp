/*
 * Gives tests a fixture with its own temporary folder and journal, and turns command text into
 * output lines or an error. The run method does the work, and two wrappers around it serve tests
 * that expect success or a refusal. The remaining helpers prepare and inspect files directly,
 * bypassing tools and journal. Folder and journal last for one test, so the effects of several
 * commands add up within it.
 */
#pragma once
// Runs a manifest command's text in a granted folder the way a run does: the
// rendered text planned into steps, each tool given the previous one's output
// when it stands after a pipe, every change journaled.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "devices/temporary_home.hpp"
#include "documents/document_files.hpp"
#include "records/shell.hpp"
#include "shell_review/manifest_review.hpp"
#include "shell_tools/builtin.hpp"

namespace tool_runner {

namespace fs = std::filesystem;

class GrantedFolder : public testing::Test {
protected:
    void SetUp() override { documents::use_built_reader(); }

    // Refusals from rendering or planning come before any tool has run. A failure in a later step
    // returns at once and drops the output gathered so far, but earlier changes and their journal
    // entries remain.
    shell_tools::ToolResult run(std::string_view command)
    {
        auto rendered = shell_review::render_manifest_command(root, command);
        if (!rendered)
            return std::unexpected(rendered.error());
        auto steps = shell_review::plan_manifest_command(root, *rendered);
        if (!steps)
            return std::unexpected(steps.error());
        shell_tools::Lines output;
        // An empty optional means no pipe, while an optional holding no lines means a pipe that
        // delivered nothing; tools can tell the two apart by the null pointer.
        std::optional<shell_tools::Lines> piped;
        for (const shell_tools::PlannedStep& step : *steps) {
            shell_tools::ToolContext ctx{root, step, journal, piped ? &*piped : nullptr};
            auto lines = step.tool->run(ctx);
            if (!lines)
                return lines;
            // The context points into this value, so it may be cleared only after the tool has
            // returned.
            piped.reset();
            if (step.piped)
                piped = std::move(*lines);
            else
                std::ranges::move(*lines, std::back_inserter(output));
        }
        return output;
    }

    // A refusal is recorded as a test failure before the empty result is returned, so it cannot
    // pass for a command that printed nothing.
    shell_tools::Lines lines_of(std::string_view command)
    {
        auto lines = run(command);
        if (!lines) {
            ADD_FAILURE() << command << ": " << shell_syntax::refusal_text(lines.error());
            return {};
        }
        return *lines;
    }

    std::string refusal_of(std::string_view command)
    {
        auto lines = run(command);
        // The marker for success makes a command that should have been refused show up clearly in
        // the comparison.
        return lines ? "(ran)" : shell_syntax::refusal_text(lines.error());
    }

    void write(const fs::path& relative, std::string_view content)
    {
        fs::create_directories((root / relative).parent_path());
        // Binary mode keeps line endings and odd bytes exact. The stream is a temporary and closes
        // at the end of the statement, so the next command sees the full content.
        std::ofstream(root / relative, std::ios::binary) << content;
    }

    std::string content_of(const fs::path& relative)
    {
        std::ifstream in(root / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string at(const fs::path& relative) const { return (root / relative).native(); }

    devices::TemporaryFolder folder_;
    // Must stay below folder_, since members are initialised in declaration order. The canonical
    // form has links resolved, so it matches resolved paths even where the temporary directory is
    // itself reached through a link.
    fs::path root = fs::canonical(folder_.path());
    records::Journal journal;
};

using Lines = shell_tools::Lines;

}  // namespace tool_runner
