#pragma once

namespace app {

// Takes the process from its entry point to the running event loop; returns the exit
// status (101 after a fatal start-up failure).
int run(int argc, char** argv);

}  // namespace app
