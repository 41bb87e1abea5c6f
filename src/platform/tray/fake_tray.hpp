#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/tray/tray.hpp"

namespace platform {

// Keeps the definitions so that tests can read them and play the user's clicks.
class FakeTray final : public Tray {
public:
    std::expected<void, std::string> create(TrayDefinition definition) override;
    std::vector<TrayDefinition> created;
    std::optional<std::string> failure;
};

}  // namespace platform
