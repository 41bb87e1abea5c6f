#pragma once
// Voice chat and dictation record from the microphone in the page. The program's own
// pages get the microphone without a prompt; nothing else is granted: a camera,
// a screen or a location request, or any request from a page outside the app's own
// origin, gets WebKit's default answer (refused, as no prompt is shown).
#include "platform/gtk/desktop_shell.hpp"

namespace platform {

// Applies to every web view that exists now. A web view that cannot be reached writes
// "Warning: no webview to configure for microphone permission: {}" and is skipped.
void allow_microphone_for_app_pages(DesktopShell& shell);

}  // namespace platform
