#pragma once
// The one-shot requests to the AI service: the day briefing, a task's energy
// estimate, drafted flashcards, the model list, the assistant's memory and its
// profile of the user. Each is one authorised request (one renewal and resend
// after a 401, a local sign-out after a second one); the reply is checked
// against its record and passed on. Nothing is stored, logged or emitted.
#include <vector>

#include "command/command.hpp"

namespace ai_calls {

std::vector<command::CommandEntry> commands();

}  // namespace ai_calls
