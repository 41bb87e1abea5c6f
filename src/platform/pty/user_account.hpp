#pragma once
// What the terminal panes start with: the user's shells and home folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The shells to try for a terminal, best first: $SHELL, the login shell of the
// user's account, then /bin/sh; each once.
std::vector<std::string> user_shells();

// $HOME, else the account's home folder; none when neither names one.
std::optional<std::filesystem::path> user_home_folder();

}  // namespace platform
