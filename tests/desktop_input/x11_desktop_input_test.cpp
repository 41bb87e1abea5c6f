// The X11 desktop input layer against real programs: Xvfb with openbox, and a GTK window
// with a text entry (the entry probe) that reports what reaches it.
#include <gtest/gtest.h>

#include "platform/desktop_input/x11_desktop_input.hpp"
#include "x11_session/test_environment.hpp"

namespace {

using namespace std::chrono_literals;
using x11_session::ChildProcess;
using x11_session::eventually;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);
using Probe = x11_session::EntryProbe;

class X11DesktopInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_X_SESSION();
        auto opened = platform::open_x11_desktop_input();
        ASSERT_TRUE(opened) << opened.error();
        desktop = std::move(*opened);
    }
    bool focus(const Probe& probe)
    {
        return probe.window != 0 && desktop.foreground->activate(probe.window, 5s).has_value();
    }
    platform::DesktopInput desktop;
};

TEST(X11Session, OnlyMissingProgramsExcuseASessionThatDidNotComeUp)
{
    x11_session::XSession missing({.server = "/nonexistent/Xvfb", .window_manager = "/bin/true"});
    EXPECT_FALSE(missing.installed());
    x11_session::XSession silent({.server = "/bin/false", .window_manager = "/bin/true"});
    EXPECT_TRUE(silent.installed());
    EXPECT_FALSE(silent.ready());
    EXPECT_EQ(silent.failure(), "/bin/false did not come up");
}

TEST_F(X11DesktopInput, ForegroundWindowItsTitleAndProcessUntilItCloses)
{
    Probe probe({"--title", "Ärger probe"});
    ASSERT_NE(probe.window, 0u);
    ASSERT_TRUE(focus(probe));
    EXPECT_EQ(desktop.foreground->foreground(), probe.window);
    EXPECT_EQ(desktop.foreground->title(probe.window), "Ärger probe");
    EXPECT_EQ(desktop.foreground->process_id(probe.window), static_cast<std::uint32_t>(probe.process->pid()));
    EXPECT_TRUE(desktop.foreground->idle_time().has_value());

    platform::NativeWindow gone = probe.window;
    probe.process->stop();
    EXPECT_TRUE(eventually([&] { return !desktop.foreground->exists(gone); }));
    EXPECT_FALSE(desktop.foreground->activate(gone, 100ms));
}

TEST_F(X11DesktopInput, TypesUnicodeIntoAnotherProgramsEntryAndDropsControlCharacters)
{
    Probe probe;
    ASSERT_TRUE(focus(probe));
    const std::string text = "Grüße, naïve café — 世界 😀 ok";
    ASSERT_TRUE(desktop.keyboard->type_text(text + "\x1b\x07"));
    EXPECT_TRUE(probe.shows(text)) << "last line: " << probe.process->lines().back();

    // Many different characters at once, more than one round of spare keys needs.
    std::string many = " ";
    for (char32_t c = 0x0410; c < 0x0410 + 48; ++c) {  // Cyrillic А..п
        many.push_back(static_cast<char>(0xC0 | (c >> 6)));
        many.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    ASSERT_TRUE(desktop.keyboard->type_text(many));
    EXPECT_TRUE(probe.shows(text + many));
}

TEST_F(X11DesktopInput, PastesThroughTheClipboardServedByUsAndReadsOtherOwners)
{
    Probe owner({"--title", "owner", "--clipboard", "before ✓"});
    ASSERT_NE(owner.window, 0u);
    auto before = desktop.clipboard->read();
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(before->text, "before ✓");
    EXPECT_FALSE(before->other_content);

    Probe target;
    ASSERT_TRUE(focus(target));
    ASSERT_TRUE(desktop.clipboard->set_text("pasted ünïcode"));
    desktop.clipboard->await_paste_by(target.window);
    EXPECT_FALSE(desktop.clipboard->wait_until_served(0ms));
    desktop.keyboard->release_modifiers();
    ASSERT_TRUE(desktop.keyboard->send_paste());
    EXPECT_TRUE(desktop.clipboard->wait_until_served(5s));
    EXPECT_TRUE(target.shows("pasted ünïcode"));

    auto ours = desktop.clipboard->read();
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->text, "pasted ünïcode");
}

TEST_F(X11DesktopInput, AClipboardPictureIsReportedAsMoreThanText)
{
    Probe owner({"--clipboard-image"});
    ASSERT_NE(owner.window, 0u);
    ASSERT_TRUE(eventually([&] {
        auto contents = desktop.clipboard->read();
        return contents && contents->other_content;
    }));
}

TEST_F(X11DesktopInput, HeldHotkeyKeysAndReleasingModifiers)
{
    const platform::Hotkey dictation{platform::modifier_control | platform::modifier_alt, "KeyD"};
    EXPECT_EQ(desktop.keyboard->hotkey_held(dictation), platform::KeysHeld::no);
    ASSERT_EQ(x11_session::run({"xdotool", "keydown", "ctrl+alt+d"}), 0);
    EXPECT_EQ(desktop.keyboard->hotkey_held(dictation), platform::KeysHeld::yes);
    ASSERT_EQ(x11_session::run({"xdotool", "keyup", "d"}), 0);
    EXPECT_EQ(desktop.keyboard->hotkey_held(dictation), platform::KeysHeld::no);

    desktop.keyboard->release_modifiers();
    const platform::Hotkey control_alone{platform::modifier_control | platform::modifier_alt, "Unidentified"};
    EXPECT_EQ(desktop.keyboard->hotkey_held(control_alone), platform::KeysHeld::no);
    EXPECT_EQ(desktop.keyboard->hotkey_held({0, "Unidentified"}), platform::KeysHeld::unknown);
}

}  // namespace
