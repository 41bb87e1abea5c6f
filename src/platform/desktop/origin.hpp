#pragma once
// The app's own origin: the only one whose pages are served, may be navigated to
// and may talk to the native side.
#include <string_view>

namespace platform {

inline constexpr std::string_view app_scheme = "zintra";
inline constexpr std::string_view app_origin = "zintra://localhost";

// True when `uri` is exactly the app's origin or a path, query or fragment under it.
bool is_app_origin(std::string_view uri);

}  // namespace platform
