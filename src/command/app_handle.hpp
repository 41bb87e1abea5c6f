#pragma once
// What a command body may reach of the running application.
#include "command/managed_state.hpp"
#include "platform/desktop/bridge.hpp"
#include "platform/desktop/main_thread.hpp"
#include "platform/desktop/opener.hpp"
#include "platform/desktop/windows.hpp"

namespace command {

struct AppHandle {
    platform::Windows* windows = nullptr;  // main thread only
    platform::Opener* opener = nullptr;
    platform::EventSink* events = nullptr;  // any thread
    platform::MainThread* main_thread = nullptr;
    ManagedState* state = nullptr;
};

}  // namespace command
