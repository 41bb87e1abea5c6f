#pragma once
// How the agent's commands are kept inside their granted folder by the kernel,
// not only by reading the command line. A command's child may read and write
// beneath the grant, read the system folders programs need to run, and nothing
// else: not the user's home, not the program's data folder, not the staging
// folder of set-aside files, and no network unless the user approved it for
// that command.
//
// Landlock is used where the kernel offers it (its ABI is probed once and every
// right it knows is handled); else a private mount and network namespace made by
// bubblewrap; else nothing, which the approval card and Settings say, and every
// command that is not read-only is then held for the user.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace command_confinement {

enum class ConfinementKind { landlock, namespaces, none };

struct Confinement {
    ConfinementKind kind = ConfinementKind::none;
    int landlock_abi = 0;  // 0 when the kernel has no Landlock
};

// What this machine offers, probed once per process.
Confinement detect_confinement();

// "landlock", "namespaces" or "none": how Settings and the approval card name it.
std::string_view confinement_name(ConfinementKind kind);

// What one command may reach.
struct Grant {
    std::filesystem::path root;  // canonical granted folder
    bool network = false;  // the user approved network access for this command
    // Programs outside the system places it may run (this program's own helpers).
    std::vector<std::filesystem::path> programs = {};
};

// Confines the calling thread, and whatever it starts, to the grant: Landlock
// binds one thread, so work the program does itself on the grant's behalf
// (a manifest's built-in tools) runs on a thread of its own under the same
// rules as a command. An error text when there is no Landlock here or the
// kernel refused; the thread is then unchanged.
std::expected<void, std::string> confine_this_thread(const Confinement& confinement, const Grant& grant);

// The folder of set-aside files inside a granted folder, which no command may address.
std::filesystem::path staging_folder_of(const std::filesystem::path& root);

// The system places a confined command may read: folders whole, and the
// files of /etc that programs read to start (never /etc/shadow or ssh keys).
std::vector<std::filesystem::path> readable_system_places();

}  // namespace command_confinement
