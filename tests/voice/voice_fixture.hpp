/*
 * Wires a voice runtime to an AppHandle built on fakes, so a test can drive it from the
 * application side and watch both ends. SetUp puts the runtime, the io runtime, the session and
 * the shortcuts into `state`, and code under test receives them through `app`. A test usually
 * calls converse() first, then sends frames through `relay` and checks the phase, the recorded
 * events or the frames that came back. Replies arrive asynchronously, so reaches() and relay_got()
 * wait for a condition instead of testing it once.
 */
#pragma once
// The voice side of a running application on fakes: the pages' events, hotkeys, a
// session whose tokens the test hands out, and the fake relay on 127.0.0.1.
#include <gtest/gtest.h>

#include "fake_sockets/fake_session.hpp"
#include "fake_sockets/fake_sockets.hpp"
#include "io_runtime/io_runtime.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/shortcuts/fake_global_shortcuts.hpp"
#include "voice/control.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace voice_test {

using namespace std::chrono_literals;
using fake_sockets::wait_for;

using platform::InlineMainThread;

class VoiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        shortcuts->registered.insert(runtime->current_shortcut());
        state.manage(runtime);
        state.manage(io);
        // The explicit type files the fake under its interface; deduction would file it under
        // FakeSession instead.
        state.manage<realtime::SessionAccess>(session);
        state.manage<platform::GlobalShortcuts>(shortcuts);
        state.manage(std::make_shared<voice::VoiceSessionTimings>(voice::VoiceSessionTimings{{400ms, 500ms}}));
    }
    // Runs before the members are destroyed, so io work ends while the relay, events and state
    // still exist.
    void TearDown() override { io->stop(); }

    std::vector<json::Value> events_named(const std::string& name)
    {
        std::vector<json::Value> found;
        for (const auto& event : events.events())
            if (event.event == name)
                found.push_back(event.payload);
        return found;
    }
    std::string phase() { return json::to_value(runtime->status())["phase"].get<std::string>(); }
    bool reaches(const std::string& wanted)
    {
        return wait_for([&] { return phase() == wanted; });
    }

    // Frames the relay received, as JSON.
    std::vector<json::Value> sent_frames()
    {
        std::vector<json::Value> frames;
        for (const auto& frame : relay.received())
            if (!frame.binary)
                frames.push_back(json::Value::parse(frame.bytes));
        return frames;
    }
    bool relay_got(const std::string& kind)
    {
        return wait_for([&] {
            for (const auto& frame : sent_frames())
                if (frame["kind"] == kind)
                    return true;
            return false;
        });
    }

    // A session that the relay has declared ready.
    void converse()
    {
        // A failed ASSERT leaves converse() but not the calling test, which goes on without a
        // ready session.
        voice::start_voice_session(app);
        ASSERT_TRUE(relay_got("config"));
        relay.send_text(R"({"kind":"ready","voice":"alloy","model":"m1"})");
        ASSERT_TRUE(reaches("listening"));
    }

    fake_sockets::FakeSocketServer relay;
    // Needs `relay` declared above it, because members initialise in declaration order and this
    // reads its address.
    std::shared_ptr<fake_sockets::FakeSession> session = std::make_shared<fake_sockets::FakeSession>(relay.base_url());
    platform::FakeWindows windows;
    platform::RecordingEvents events;
    InlineMainThread main_thread;
    platform::FakeOpener opener;
    command::ManagedState state;
    std::shared_ptr<platform::FakeGlobalShortcuts> shortcuts = std::make_shared<platform::FakeGlobalShortcuts>();
    std::shared_ptr<voice::VoiceRuntime> runtime = std::make_shared<voice::VoiceRuntime>();
    std::shared_ptr<io_runtime::IoRuntime> io = std::make_shared<io_runtime::IoRuntime>();
    command::AppHandle app{&windows, &opener, &events, &main_thread, &state};
};

}  // namespace voice_test
