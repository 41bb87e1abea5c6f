#include "platform/tray/fake_tray.hpp"

namespace platform {

std::expected<void, std::string> FakeTray::create(TrayDefinition definition)
{
    if (failure)
        return std::unexpected(*failure);
    created.push_back(std::move(definition));
    return {};
}

}  // namespace platform
