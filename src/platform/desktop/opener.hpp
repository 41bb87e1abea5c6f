#pragma once
// Hands a URL to the system's default handler for its scheme, without a shell.
#include <expected>
#include <string>

namespace platform {

class Opener {
public:
    virtual ~Opener() = default;
    virtual std::expected<void, std::string> open_uri(const std::string& uri) = 0;
};

}  // namespace platform
