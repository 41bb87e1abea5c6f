#pragma once
// A command's confinement, prepared in the parent before the child starts, so
// that the child (a fork of a threaded process) only makes system calls.
#include <optional>
#include <string>
#include <vector>

#include "command_confinement/confinement.hpp"

namespace command_confinement {

class ConfinedChild {
public:
    // Opens the rule set (Landlock) or writes the wrapper's words (bubblewrap);
    // an error text when the kernel refuses what it offered at the probe.
    static std::optional<ConfinedChild> prepare(const Confinement& confinement, const Grant& grant,
                                                const std::filesystem::path& working_folder, std::string& error);
    ConfinedChild(ConfinedChild&& other) noexcept;
    ConfinedChild& operator=(ConfinedChild&&) = delete;
    ~ConfinedChild();

    // The program and words to start: the command itself, or bubblewrap in
    // front of it.
    std::vector<std::string> wrap(std::vector<std::string> command) const;

    // In the child, after fork and before exec: only system calls, no
    // allocation. False (errno set) when the confinement could not be entered;
    // the child must then end without running anything.
    bool enter() const noexcept;

private:
    ConfinedChild() = default;

    ConfinementKind kind_ = ConfinementKind::none;
    int ruleset_ = -1;
    bool cut_network_ = true;
    std::string staging_;  // covered in a private mount namespace when it exists
    std::vector<std::string> wrapper_;
};

}  // namespace command_confinement
