#pragma once
// The front end's list, save and delete commands of the decks, cards and deck folders.
#include <vector>

#include "command/command.hpp"

namespace flashcards_store {

std::vector<command::CommandEntry> commands();

}  // namespace flashcards_store
