#pragma once
// A running application's dictation side on fakes: windows, placement, hotkeys, the
// desktop input of other programs and a signed-in fake backend that transcribes.
#include <gtest/gtest.h>

#include "backend_auth/backend_fixture.hpp"
#include "dictation/flow.hpp"
#include "dictation/runtime.hpp"
#include "io_runtime/io_runtime.hpp"
#include "platform/desktop_input/fake_desktop_input.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/shortcuts/fake_global_shortcuts.hpp"
#include "platform/window_placement/fake_window_placement.hpp"
#include "quick_window/quick_window.hpp"
#include "x11_session/x11_session.hpp"

namespace dictation_test {

using namespace std::chrono_literals;

using platform::InlineMainThread;

inline constexpr platform::NativeWindow editor = 42;
inline constexpr platform::NativeWindow main_window = 777;

class DictationFixture : public backend_test::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        session = signed_in();
        runtime = std::make_shared<dictation::DictationRuntime>(timings());
        windows.add("quick");
        windows.add("main");
        placement.monitor_list = {{{0, 0, 1920, 1080}, 1.0}};
        placement.primary = 0;
        placement.windows["quick"].monitor = 0;
        placement.windows["main"].native = main_window;
        placement.linked = &windows;
        desktop->open_window(editor, "Editor");
        desktop->set_foreground(editor);
        shortcuts->registered.insert(runtime->current_shortcut());
        state.manage(runtime);
        state.manage(io);
        state.manage(std::shared_ptr<backend_auth::Backend>(backend.get(), [](auto*) {}));
        dictation::end_dictation_on_user_change(app);
        install_desktop();
        server.route("POST", "/v1/ai/audio/transcriptions",
                     [this](const auto&, const std::optional<std::string>& user) {
                         if (!user)
                             return fake_backend::Reply{401, R"({"error":{"message":"Unauthorized"}})"};
                         std::lock_guard lock(transcription_mutex);
                         return transcription;
                     });
        state.manage<platform::GlobalShortcuts>(shortcuts);
        state.manage<platform::WindowPlacement>(
            std::shared_ptr<platform::FakeWindowPlacement>(&placement, [](auto*) {}));
        state.manage(quick);
    }
    void TearDown() override
    {
        io->stop();
        BackendFixture::TearDown();
    }

    // The other programs' desktop: the fake one unless a test brings a real display.
    virtual void install_desktop()
    {
        state.manage<platform::ForegroundWindows>(desktop);
        state.manage<platform::KeyboardInput>(desktop);
        state.manage<platform::Clipboard>(desktop);
    }

    virtual dictation::DictationTimings timings() const
    {
        dictation::DictationTimings t;
        t.tap_shorter_than = 40ms;
        t.release_poll = 20ms;
        t.own_window_answers = 100ms;
        return t;
    }

    // The backend answers transcriptions with this text (or this status and body).
    void transcribe_as(std::string text, unsigned status = 200)
    {
        std::lock_guard lock(transcription_mutex);
        transcription = status == 200 ? fake_backend::Reply{200, json::Value{{"text", text}}.dump()}
                                      : fake_backend::Reply{status, text};
    }

    std::vector<json::Value> states()
    {
        std::vector<json::Value> found;
        for (const auto& event : events.events())
            if (event.event == "zintra://dictation-state")
                found.push_back(event.payload);
        return found;
    }
    std::string last_phase()
    {
        auto all = states();
        return all.empty() ? std::string() : all.back()["phase"].get<std::string>();
    }
    bool reaches(const std::string& phase, std::chrono::milliseconds timeout = 5s)
    {
        return x11_session::eventually([&] { return last_phase() == phase; }, timeout);
    }

    // A push-to-talk recording long enough to be transcribed, now transcribing.
    void record()
    {
        dictation::on_dictation_shortcut_pressed(app);
        std::this_thread::sleep_for(60ms);
        dictation::on_dictation_shortcut_released(app);
        ASSERT_EQ(last_phase(), "transcribing");
    }

    fake_backend::Session session;
    std::mutex transcription_mutex;
    fake_backend::Reply transcription{200, R"({"text":"hello"})"};
    platform::FakeWindows windows;
    platform::FakeWindowPlacement placement;
    platform::RecordingEvents events;
    InlineMainThread main_thread;
    platform::FakeOpener opener;
    command::ManagedState state;
    std::shared_ptr<platform::FakeDesktop> desktop = std::make_shared<platform::FakeDesktop>();
    std::shared_ptr<platform::FakeGlobalShortcuts> shortcuts = std::make_shared<platform::FakeGlobalShortcuts>();
    std::shared_ptr<dictation::DictationRuntime> runtime;
    std::shared_ptr<io_runtime::IoRuntime> io = std::make_shared<io_runtime::IoRuntime>();
    command::AppHandle app{&windows, &opener, &events, &main_thread, &state};
    std::shared_ptr<quick_window::QuickWindow> quick =
        std::make_shared<quick_window::QuickWindow>(app, placement, "com.zintra.dictation-test");
};

}  // namespace dictation_test
