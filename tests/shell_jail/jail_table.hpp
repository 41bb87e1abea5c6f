#pragma once
// The cases every path jail of the assistant's tools answers alike: the textual
// rules, whose reasons differ only where a jail words them its own way, and the
// resolution of links that stay inside the granted folder or lead out of it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell_jail/manifest_jail.hpp"
#include "shell_jail/scratch_folder.hpp"

namespace shell_jail_test {

struct TextualCase {
    enum class Verdict { passes, unreadable, refused };
    std::string_view path;
    Verdict verdict = Verdict::passes;
    std::string_view reason{};
    // The reason, where each jail gives it its own words.
    std::string_view shell_jail::PathWording::*worded = nullptr;
};

// "ok", or the text of the refusal a jail with `wording` gives the case.
inline std::string expected_verdict(const TextualCase& c, const shell_jail::PathWording& wording)
{
    std::string_view reason = c.worded ? wording.*c.worded : c.reason;
    switch (c.verdict) {
    case TextualCase::Verdict::passes:
        return "ok";
    case TextualCase::Verdict::unreadable:
        return "could not read the command: " + std::string(reason);
    case TextualCase::Verdict::refused:
        break;
    }
    return "refused path `" + std::string(c.path) + "`: " + std::string(reason);
}

inline std::vector<TextualCase> textual_cases()
{
    using enum TextualCase::Verdict;
    using W = shell_jail::PathWording;
    constexpr std::string_view dot_dot = "`..` is not allowed; address files from the granted folder down";
    constexpr std::string_view trailing = "a path segment may not end with a dot or a space";
    return {
        {"."},
        {"a//b/./c/"},
        {"console"},
        {"com10"},
        {"con-x.txt"},
        {".zintra-trash.old"},
        {"", unreadable, "empty path"},
        {" \t", unreadable, "empty path"},
        {std::string_view("a\0b", 3), refused, "contains a null byte"},
        {"/tmp", refused, {}, &W::absolute},
        {"\\\\server\\share", refused, {}, &W::absolute},
        {"C:foo", refused, {}, &W::drive},
        {"a:b", refused, {}, &W::drive},
        {"ab:c", refused, "alternate data streams are not addressable"},
        {"1:x", refused, "alternate data streams are not addressable"},
        {"a/../b", refused, dot_dot},
        {"a\\..\\b", refused, dot_dot},
        {".zintra-trash", refused, {}, &W::staging},
        {"x/.ZINTRA-TRASH/y", refused, {}, &W::staging},
        {"name.", refused, trailing},
        {"...", refused, trailing},
        {"a/ /b", refused, trailing},
        {"con.txt", refused, "reserved device name"},
        {"Com1", refused, "reserved device name"},
        {"com1.tar.gz", refused, "reserved device name"},
        {"lpt9.log", refused, "reserved device name"},
        {"NUL", refused, "reserved device name"},
    };
}

// A granted folder "Proj" beside its case sibling "proj", with links inside it
// to the sibling, to a folder of its own, and to a missing file outside.
struct LinkLayout {
    ScratchFolder scratch;
    std::filesystem::path granted = scratch.folder("Proj");

    LinkLayout()
    {
        scratch.folder("proj");
        scratch.folder("Proj/docs");
        scratch.link("Proj/sibling", scratch.path() / "proj");
        scratch.link("Proj/inner", granted / "docs");
        scratch.link("Proj/dangling", scratch.path() / "elsewhere/new.txt");
    }
};

struct ResolutionCase {
    std::string_view path;
    std::string_view resolves_to;  // relative to the granted folder; empty: it leads outside
};

inline std::vector<ResolutionCase> resolution_cases()
{
    return {
        {".", "."},        {"docs/a/b/c.txt", "docs/a/b/c.txt"}, {"inner/x", "docs/x"}, {"new/", "new"},
        {"sibling/x", ""}, {"sibling/missing/deeper", ""},       {"dangling", ""},
    };
}

// What a jail should answer for the case: the relative target, or the refusal.
inline std::string expected_resolution(const ResolutionCase& c, const std::filesystem::path& granted)
{
    if (!c.resolves_to.empty())
        return std::string(c.resolves_to);
    return "`" + std::string(c.path) + "` resolves outside the granted folder `" + granted.string() + "`";
}

}  // namespace shell_jail_test
