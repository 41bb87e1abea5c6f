#pragma once
// Dictation's operations on the running application: the hotkey's press and release,
// the overlay (the quick window's pill), the end of a dictation, the settings and the submission of a
// recording. They reach the DictationRuntime and the desktop services through the
// managed state; window work runs on the main thread, timers on the socket runtime.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "command/app_handle.hpp"
#include "dictation/delivery_method.hpp"
#include "dictation/runtime.hpp"
#include "platform/window_placement/window_placement.hpp"

namespace dictation {

void on_dictation_shortcut_pressed(const command::AppHandle& app);
void on_dictation_shortcut_released(const command::AppHandle& app);

void finish_dictation(const command::AppHandle& app, std::optional<std::string> message);
// A dictation is its user's: from now on, a sign-out or a sign-in as
// somebody else ends the one being recorded there and then.
// The page stops its microphone and drops the audio; nothing of it is sent
// or typed.
void end_dictation_on_user_change(const command::AppHandle& app);
void complete_dictation_delivery(const command::AppHandle& app, std::string text);

void show_dictation_window(const command::AppHandle& app, OverlayMode mode);
void hide_dictation_window(const command::AppHandle& app);
void hide_dictation_if_idle(const command::AppHandle& app);

// Main thread.
DictationStatus read_dictation_status(const command::AppHandle& app);
// From a worker: the registration changes run on the main thread.
std::expected<DictationStatus, std::string> apply_dictation_settings(const command::AppHandle& app,
                                                                     DictationSettings settings);

// From a worker; waits for the transcription and the delivery.
void submit_dictation(const command::AppHandle& app, std::string audio, std::string format);
void answer_dictation_insert(const command::AppHandle& app, std::uint64_t turn, bool inserted);

// Where the overlay goes on `monitor`, in physical pixels.
platform::Rect overlay_placement(const platform::Monitor& monitor, OverlayMode mode);

}  // namespace dictation
