#include <gtest/gtest.h>

#include <algorithm>

#include "dictation/delivery.hpp"
#include "platform/desktop_input/fake_desktop_input.hpp"

namespace {

using dictation::DeliveryMethod;
using platform::FakeDesktop;

constexpr platform::NativeWindow target = 5;

class Delivery : public ::testing::Test {
protected:
    void SetUp() override { arrange(desktop); }
    static void arrange(FakeDesktop& fake)
    {
        fake.open_window(target, "Editor");
        fake.open_window(9, "Browser");
        fake.set_foreground(9);
    }
    std::expected<void, std::string> deliver(std::string_view text, DeliveryMethod method = DeliveryMethod::paste)
    {
        return deliver_to(desktop, text, method);
    }
    std::expected<void, std::string> deliver_to(FakeDesktop& fake, std::string_view text,
                                                DeliveryMethod method = DeliveryMethod::paste)
    {
        dictation::DeliveryServices services{fake, fake, fake,
                                             [this](std::string_view line) { log.emplace_back(line); }};
        return dictation::deliver_text(services, text, target, method);
    }
    FakeDesktop desktop;
    std::vector<std::string> log;
};

TEST_F(Delivery, PasteBringsTheTargetForwardAndPutsTheEarlierTextBack)
{
    desktop.set_clipboard("earlier");
    ASSERT_TRUE(deliver("héllo\r\nthere\x1b[0m"));
    EXPECT_EQ(desktop.received(target), "héllo\nthere[0m") << "control characters never leave";
    EXPECT_EQ(desktop.clipboard_text(), "earlier");
    auto actions = desktop.actions();
    ASSERT_GE(actions.size(), 3u);
    EXPECT_EQ(actions[0], "activate 5");
    EXPECT_EQ(actions[1], "release modifiers");
    EXPECT_TRUE(log.empty());
}

TEST_F(Delivery, AnEmptyClipboardKeepsTheDictatedText)
{
    ASSERT_TRUE(deliver("kept"));
    EXPECT_EQ(desktop.clipboard_text(), "kept");
}

TEST_F(Delivery, ClipboardsThatCannotBePutBackAreLeftAloneAndTheTextIsTyped)
{
    struct Case {
        const char* name;
        std::function<void(FakeDesktop&)> clipboard;
        std::optional<std::string> kept;
        std::string logged;
    };
    const Case cases[] = {
        {"picture", [](FakeDesktop& d) { d.set_clipboard(std::nullopt, true); }, std::nullopt,
         "the clipboard holds more than text"},
        {"rich text", [](FakeDesktop& d) { d.set_clipboard("bold", true); }, "bold",
         "the clipboard holds more than text"},
        {"silent owner", [](FakeDesktop& d) { d.fail_clipboard_reads(true); }, std::nullopt,
         "the clipboard's owner did not answer"},
    };
    for (const Case& c : cases) {
        FakeDesktop fake;
        arrange(fake);
        c.clipboard(fake);
        log.clear();
        ASSERT_TRUE(deliver_to(fake, "typed words")) << c.name;
        EXPECT_EQ(fake.received(target), "typed words") << c.name;
        EXPECT_EQ(fake.clipboard_text(), c.kept) << c.name;
        for (const auto& action : fake.actions())
            EXPECT_NE(action, "paste") << c.name;
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0], "[dictation] paste failed, typing instead: " + c.logged);
    }
}

TEST_F(Delivery, APasteNobodyFetchedIsTypedAndTheClipboardRestored)
{
    desktop.set_clipboard("earlier");
    desktop.accept_pastes(false);
    ASSERT_TRUE(deliver("words"));
    EXPECT_EQ(desktop.received(target), "words");
    EXPECT_EQ(desktop.clipboard_text(), "earlier");
    EXPECT_EQ(log, std::vector<std::string>{"[dictation] paste failed, typing instead: the application did not take "
                                            "the paste"});
}

TEST_F(Delivery, NothingReachesAWindowThatIsGoneAndKeyRefusalsAreReported)
{
    desktop.close_window(target);
    auto gone = deliver("lost", DeliveryMethod::keystrokes);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), dictation::target_gone);
    EXPECT_EQ(desktop.received(9), "");

    desktop.open_window(target, "Editor");
    desktop.fail_keys("The keystrokes could not be sent.");
    auto refused = deliver("x", DeliveryMethod::keystrokes);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The keystrokes could not be sent.");
}

TEST_F(Delivery, TerminalsAreTypedIntoBecauseControlVWouldReachTheirProgram)
{
    struct Case {
        std::optional<std::string> window_class;
        DeliveryMethod chosen;
        DeliveryMethod used;
    };
    const std::vector<Case> cases{
        {"XTerm", DeliveryMethod::paste, DeliveryMethod::keystrokes},
        {"Gnome-terminal", DeliveryMethod::paste, DeliveryMethod::keystrokes},
        {"URxvt", DeliveryMethod::paste, DeliveryMethod::keystrokes},
        {"kitty", DeliveryMethod::paste, DeliveryMethod::keystrokes},
        {"Alacritty", DeliveryMethod::paste, DeliveryMethod::keystrokes},
        {"Gedit", DeliveryMethod::paste, DeliveryMethod::paste},
        {"Xterminal-game", DeliveryMethod::paste, DeliveryMethod::paste},
        {std::nullopt, DeliveryMethod::paste, DeliveryMethod::paste},
        {"Gedit", DeliveryMethod::keystrokes, DeliveryMethod::keystrokes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dictation::delivery_method_for(c.chosen, c.window_class), c.used) << c.window_class.value_or("none");

    desktop.set_window_class(target, "XTerm");
    desktop.set_clipboard("earlier");
    ASSERT_TRUE(deliver("ls -l"));
    EXPECT_EQ(desktop.received(target), "ls -l");
    auto actions = desktop.actions();
    EXPECT_EQ(std::ranges::count(actions, std::string("paste")), 0) << "no Control+V reaches the terminal";
    EXPECT_EQ(desktop.clipboard_text(), "earlier") << "the clipboard is not touched";
}

}  // namespace
