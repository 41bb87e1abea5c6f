/*
 * Turns the argument list into two flags, each found by its own pass over the arguments.
 */
#include "app/launch_options.hpp"

#include <algorithm>

namespace app {
namespace {

bool has_argument(std::span<const char* const> arguments, std::string_view wanted)
{
    // The null test comes first because a string_view can't be built from a null pointer.
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const char* argument) { return argument && std::string_view(argument) == wanted; });
}

}  // namespace

LaunchOptions scan_arguments(std::span<const char* const> arguments)
{
    return {has_argument(arguments, "--background"), has_argument(arguments, "--automation")};
}

}  // namespace app
