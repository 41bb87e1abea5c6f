// The one list of command sources. A module adds its commands by exposing a function
// that returns its entries and listing that function here.
#include "app/command_table.hpp"

#include <initializer_list>

#include "app/shell_services.hpp"
#include "app/window_commands.hpp"

namespace app {
namespace {

std::vector<CommandEntry> concatenate(std::initializer_list<std::vector<CommandEntry>> lists) {
  std::vector<CommandEntry> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

}  // namespace

std::vector<CommandEntry> application_commands() {
  return concatenate({
      window_commands(),
  });
}

// The updater, process, autostart and application-version services arrive with their
// own issues and add their "plugin:" entries here.
std::vector<CommandEntry> shell_service_commands() {
  return concatenate({
      window_service_commands(),
  });
}

}  // namespace app
