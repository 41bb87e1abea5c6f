/*
 * Hands the process arguments to app::run and returns its status.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
