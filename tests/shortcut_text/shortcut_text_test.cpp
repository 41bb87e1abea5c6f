/*
 * Checks how typed shortcut text becomes a hotkey with a canonical text and a label, and how the
 * voice hotkey is exchanged for another. The parsing tests work on text alone. The exchange tests
 * run against a fake registry, so a refusal can be judged both by its message and by the set of
 * hotkeys still registered afterwards.
 */
#include <gtest/gtest.h>

#include "platform/shortcuts/fake_global_shortcuts.hpp"
#include "shortcut_text/parsed_shortcut.hpp"
#include "shortcut_text/voice_hotkey_change.hpp"

namespace {

using shortcut_text::parse_shortcut;

TEST(ShortcutText, CanonicalTextsAndLabels)
{
    struct Case {
        const char* typed;
        const char* canonical;
        const char* label;
    };
    // The modifier order is fixed whatever was typed, but differs between the two outputs: the
    // volume row gives shift+control+AudioVolumeUp as its text and Ctrl+Shift+Volume Up as its
    // label.
    for (const Case& c : {Case{" control + alt + space ", "control+alt+Space", "Ctrl+Alt+Space"},
                          Case{"Alt+Control+KeyD", "control+alt+KeyD", "Ctrl+Alt+D"},
                          Case{"Shift+Super+ArrowUp", "shift+super+ArrowUp", "Shift+Win+Up"},
                          Case{"Control+Alt+MediaPlayPause", "control+alt+MediaPlayPause", "Ctrl+Alt+Play/Pause"},
                          Case{"CmdOrControl+num7", "control+Numpad7", "Ctrl+Numpad7"},
                          Case{"commandorctrl+Shift+volumeup", "shift+control+AudioVolumeUp", "Ctrl+Shift+Volume Up"},
                          Case{"F5", "F5", "F5"}}) {
        auto parsed = parse_shortcut(c.typed);
        ASSERT_TRUE(parsed) << c.typed << ": " << parsed.error();
        EXPECT_EQ(parsed->text, c.canonical) << c.typed;
        EXPECT_EQ(parsed->label, c.label) << c.typed;
        EXPECT_EQ(parse_shortcut(parsed->text)->hotkey, parsed->hotkey) << "the canonical text parses back";
    }
}

TEST(ShortcutText, TextsThatAreNoShortcut)
{
    // Blank input gets a prompt of its own instead of the error prefix checked below.
    EXPECT_EQ(parse_shortcut(" \t ").error(), "Press a key combination.");
    // In turn: modifiers without a key, two keys, an empty part between two plus signs, and an
    // unknown name.
    for (const char* bad : {"Control+Alt", "Control+KeyA+KeyB", "Control++KeyD", "Control+Hyper"})
        EXPECT_TRUE(parse_shortcut(bad).error().starts_with("That shortcut could not be understood: ")) << bad;
}

class VoiceHotkeyChange : public ::testing::Test {
protected:
    platform::FakeGlobalShortcuts shortcuts;
    platform::Hotkey voice = parse_shortcut("Control+Alt+Space")->hotkey;
    platform::Hotkey quick = parse_shortcut("Control+Alt+KeyO")->hotkey;
    platform::Hotkey wanted = parse_shortcut("Control+Alt+KeyV")->hotkey;
    // Both hotkeys start out registered, so that quick can serve as a clash within the same
    // program.
    void SetUp() override { shortcuts.registered = {voice, quick}; }
};

TEST_F(VoiceHotkeyChange, MovesTheRegistration)
{
    // The last argument tells whether a session is running; true is refused in the next test.
    ASSERT_TRUE(shortcut_text::change_voice_hotkey(shortcuts, voice, wanted, false));
    EXPECT_EQ(shortcuts.registered, (std::set<platform::Hotkey>{quick, wanted}));
}

TEST_F(VoiceHotkeyChange, RefusalsLeaveTheOldShortcutInPlace)
{
    EXPECT_EQ(shortcut_text::change_voice_hotkey(shortcuts, voice, wanted, true).error(),
              "Voice shortcut can be changed after the current session ends.");
    EXPECT_EQ(shortcut_text::change_voice_hotkey(shortcuts, voice, quick, false).error(),
              "That shortcut is already used by Zintra.");
    // Makes the fake refuse this hotkey as if another program held it.
    shortcuts.taken.insert(wanted);
    EXPECT_EQ(shortcut_text::change_voice_hotkey(shortcuts, voice, wanted, false).error(),
              "Voice shortcut could not be changed: Control+Alt+KeyV is already taken by another program");
    // One check at the end covers all three refusals, since none of them may have altered the set.
    EXPECT_EQ(shortcuts.registered, (std::set<platform::Hotkey>{voice, quick}));
}

TEST_F(VoiceHotkeyChange, SaysWhenTheOldShortcutCouldNotBeRestored)
{
    // With both taken, registering the new hotkey fails and so does putting the old one back, and
    // the error joins the two messages.
    shortcuts.taken = {wanted, voice};
    EXPECT_EQ(shortcut_text::change_voice_hotkey(shortcuts, voice, wanted, false).error(),
              "Voice shortcut could not be changed: Control+Alt+KeyV is already taken by another program The "
              "previous shortcut could not be restored: Control+Alt+Space is already taken by another program");
}

}  // namespace
