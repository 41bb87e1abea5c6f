/*
 * Starts the program over in the same process: the arguments and the hook given at construction
 * are held until restart(), which runs the hook and then has execv load the executable again,
 * keeping the process id and environment.
 */
#include "platform/process/process_control.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

class ExecProcessControl final : public ProcessControl {
public:
    ExecProcessControl(std::vector<std::string> arguments, std::function<void()> before_restart)
        : arguments_(std::move(arguments))
        , before_restart_(std::move(before_restart))
    {
    }

    std::expected<void, std::string> restart() override
    {
        // An empty hook is skipped, as calling it would throw. What the hook gave up is not taken
        // back if the exec fails.
        if (before_restart_)
            before_restart_();
        std::vector<char*> argv;
        for (std::string& argument : arguments_)
            argv.push_back(argument.data());
        // execv reads the list up to this null. The other pointers lead into arguments_, which
        // must not change before the call.
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        return std::unexpected(std::string("could not restart the program: ") + std::strerror(errno));
    }

private:
    std::vector<std::string> arguments_;
    std::function<void()> before_restart_;
};

}  // namespace

std::unique_ptr<ProcessControl> exec_process_control(std::vector<std::string> arguments,
                                                     std::function<void()> before_restart)
{
    return std::make_unique<ExecProcessControl>(std::move(arguments), std::move(before_restart));
}

}  // namespace platform
