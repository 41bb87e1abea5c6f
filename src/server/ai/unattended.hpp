#pragma once
// One instruction carried out by the agent as a user with no one at the
// keyboard, as an automation runs: the desktop tools are answered that the
// user's computer is out of reach, and past its time limit (or when the
// server stops) the run is stopped.
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "server/ai/agent.hpp"

namespace server_ai {

struct UnattendedStep {
    std::string text;
    std::string tool;
};

struct UnattendedRun {
    bool ok = false;
    std::string text;  // what the assistant answered
    std::vector<UnattendedStep> steps;  // the tools it used, in order
    std::string error;  // for a run that failed: why, in a sentence
};

UnattendedRun run_unattended(Agent& agent, const std::string& user_id, const std::string& instruction,
                             std::chrono::milliseconds limit, std::stop_token stop);

// A turn of a conversation no chat window follows (a spoken one): `request` as the
// chat would send it, `out_of_reach` what a desktop tool is answered, and
// `on_step` told of each tool as it begins.
struct UnattendedTurn {
    records::ChatStreamRequest request;
    std::string out_of_reach;
    std::function<void(const UnattendedStep&)> on_step = {};
};
UnattendedRun run_unattended(Agent& agent, const std::string& user_id, UnattendedTurn turn,
                             std::chrono::milliseconds limit, std::stop_token stop);

}  // namespace server_ai
