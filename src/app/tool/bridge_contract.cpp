// Writes the bridge contract the front end's tests check their calls against:
//   {"commands": [every command name, sorted], "events": [every event name, sorted],
//    "unchangedLists": [the lists that answer "unchanged" to the version the page keeps, sorted]}
// The lists come from the program itself: the command table and the declared events.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "records/events.hpp"
#include "json/value.hpp"

namespace {

std::vector<std::string> command_names(bool only_unchanged_lists)
{
    std::vector<std::string> names;
    for (const auto& list : {app::application_commands(), app::shell_service_commands()})
        for (const auto& entry : list)
            if (!only_unchanged_lists || entry.answers_unchanged)
                names.push_back(entry.name);
    std::ranges::sort(names);
    return names;
}

std::vector<std::string> event_names()
{
    std::vector<std::string> names(records::event_names::all.begin(), records::event_names::all.end());
    std::ranges::sort(names);
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bridge_contract.json>\n", argv[0]);
        return 2;
    }
    json::Value contract = {
        {"commands", command_names(false)}, {"events", event_names()}, {"unchangedLists", command_names(true)}};
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << contract.dump(2) << '\n';
    if (!out) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
