// Dictation end to end on a real X11 desktop: Xvfb with openbox, a GTK entry in another
// program as the target, transcripts from the fake backend.
#include "dictation_fixture.hpp"
#include "platform/desktop_input/x11_desktop_input.hpp"
#include "x11_session/test_environment.hpp"

namespace {

using namespace dictation_test;
using dictation::DictationSettings;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);
using Probe = x11_session::EntryProbe;

class X11Dictation : public DictationFixture {
protected:
    void SetUp() override
    {
        REQUIRE_X_SESSION();
        auto opened = platform::open_x11_desktop_input();
        ASSERT_TRUE(opened) << opened.error();
        real = std::move(*opened);
        DictationFixture::SetUp();
    }
    // The keys are not really held here: the release watcher would end each recording.
    dictation::DictationTimings timings() const override
    {
        auto t = DictationFixture::timings();
        t.release_poll = std::chrono::hours(1);
        return t;
    }
    void install_desktop() override
    {
        state.manage(real.foreground);
        state.manage(real.keyboard);
        state.manage(real.clipboard);
    }
    // The user works in the probe's entry and dictates there.
    void dictate_into(Probe& target, const std::string& words)
    {
        ASSERT_TRUE(real.foreground->activate(target.window, 5s));
        transcribe_as(words);
        record();
    }
    platform::DesktopInput real;
};

TEST_F(X11Dictation, DictatedTextLandsInAnotherProgramByPasteAndByTypingAndTheClipboardComesBack)
{
    Probe owner({"--title", "copied from", "--clipboard", "copied earlier"});
    Probe target({"--title", "target"});
    ASSERT_NE(target.window, 0u);

    dictate_into(target, "Grüße aus Köln");
    ASSERT_TRUE(real.foreground->activate(owner.window, 5s));  // the focus moves on meanwhile
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_EQ(last_phase(), "idle");
    EXPECT_TRUE(x11_session::eventually([&] { return target.text() == "Grüße aus Köln"; })) << target.text();
    auto clipboard = real.clipboard->read();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->text, "copied earlier");

    DictationSettings typed;
    typed.delivery = "keystrokes";
    ASSERT_TRUE(dictation::apply_dictation_settings(app, typed));
    dictate_into(target, ", und ½ Straße");
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_TRUE(x11_session::eventually([&] { return target.text() == "Grüße aus Köln, und ½ Straße"; }))
        << target.text();
}

TEST_F(X11Dictation, ATranscriptArrivingAfterTheRecordingWasCancelledIsTypedNowhere)
{
    Probe target;
    ASSERT_NE(target.window, 0u);
    server.delay_next("/v1/ai/audio/transcriptions", 300ms);
    dictate_into(target, "should never appear");
    std::thread submit([&] { dictation::submit_dictation(app, "AAAA", "webm"); });
    ASSERT_TRUE(x11_session::eventually([&] { return server.count("POST", "/v1/ai/audio/transcriptions") == 1; }));
    dictation::finish_dictation(app, std::nullopt);
    submit.join();
    // Keys typed now arrive after any the dropped transcript could have sent.
    ASSERT_TRUE(real.keyboard->type_text("!"));
    ASSERT_TRUE(x11_session::eventually([&] { return !target.text().empty(); }));
    EXPECT_EQ(target.text(), "!");
}

}  // namespace
