// Dictation end to end on a real X11 desktop: Xvfb with openbox, a GTK entry or an xterm
// in another program as the target, transcripts from the fake backend.
#include <unistd.h>
#include <xcb/xcb.h>
// The XKB header names a field `explicit`, which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dictation_fixture.hpp"
#include "platform/desktop_input/x11_desktop_input.hpp"
#include "x11_session/test_environment.hpp"

namespace {

using namespace dictation_test;
using dictation::DictationSettings;

// Runs during static initialization, before the tests start. googletest owns the environment from
// then on and deletes it itself.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);
using Probe = x11_session::EntryProbe;

// Runs the dictation fixture on the X11 foreground, keyboard and clipboard held in real. A test
// calls dictate_into, which leaves a recording whose transcript is already chosen, and then
// submits or cancels it.
class X11Dictation : public DictationFixture {
protected:
    void SetUp() override
    {
        REQUIRE_X_SESSION();
        auto opened = platform::open_x11_desktop_input();
        ASSERT_TRUE(opened) << opened.error();
        // Filled before the base set-up runs, because install_desktop reads these members.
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
        // The tests go on using the same members through real, to move the focus and to read the
        // clipboard beside the app.
        state.manage(real.foreground);
        state.manage(real.keyboard);
        state.manage(real.clipboard);
    }
    // The user works in the window and dictates there.
    void dictate_into(platform::NativeWindow target, const std::string& words)
    {
        // The window has to be active before record(), as the text belongs to the window in front
        // at that time: the first test moves the focus away before submitting and still expects
        // the words here.
        ASSERT_TRUE(real.foreground->activate(target, 5s));
        transcribe_as(words);
        record();
    }
    void dictate_into(Probe& target, const std::string& words) { dictate_into(target.window, words); }
    // The first client window titled `title`, once the window manager lists it.
    platform::NativeWindow window_titled(const std::string& title)
    {
        // Stays 0 when the wait runs out, which the caller has to check. The polling is needed
        // because a program's window is listed only some time after its start.
        platform::NativeWindow found = 0;
        x11_session::eventually([&] {
            for (platform::NativeWindow window : real.foreground->client_windows())
                if (real.foreground->title(window) == title)
                    found = window;
            return found != 0;
        });
        return found;
    }
    platform::DesktopInput real;
};

// Key codes of the server's keyboard map that give no symbol at all.
std::size_t free_key_codes()
{
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const xcb_setup_t* setup = xcb_get_setup(x);
    // Both ends of the range count, hence the + 1. With the common range of 8 to 255 this gives
    // 248, which still fits the request's one-byte count.
    auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, count), nullptr);
    std::size_t free = 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map);
    for (std::size_t code = 0; code < count; ++code) {
        // The symbols lie in one flat table, a row for each key code. With 7 symbols per code, the
        // row of code index 2 starts at symbol 14.
        const xcb_keysym_t* row = symbols + code * map->keysyms_per_keycode;
        // A code is free only when its whole row is zero; a symbol in a single column, such as the
        // shifted one, makes it used.
        free += std::all_of(row, row + map->keysyms_per_keycode, [](xcb_keysym_t s) { return s == 0; }) ? 1 : 0;
    }
    // xcb replies come from malloc and belong to the caller. symbols points into this one, so it
    // is released only after the loop.
    std::free(map);
    xcb_disconnect(x);
    return free;
}

// A clipboard manager as desktops run them: it keeps fetching the clipboard's text (to
// keep a history), and so fetches every new text at once.
class ClipboardManager {
public:
    ClipboardManager()
        : x_(xcb_connect(nullptr, nullptr))
    {
        window_ = xcb_generate_id(x_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        // The window is never mapped. It only has to exist as the requestor, whose property the
        // clipboard's owner fills and who gets the notify event.
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        utf8_ = atom("UTF8_STRING");
        // Started last, when the window and atoms are ready. From here until the join in the
        // destructor, only this thread uses the connection.
        thread_ = std::thread([this] { watch(); });
    }
    ~ClipboardManager()
    {
        // The order matters: the thread uses x_ until it sees the flag and ends, so the disconnect
        // comes after the join.
        stop_ = true;
        thread_.join();
        xcb_disconnect(x_);
    }
    bool has_seen(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        return std::ranges::find(seen_, text) != seen_.end();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if no program has named it yet, so the answer
        // is a usable atom even on a fresh display.
        auto* reply = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t found = reply->atom;
        std::free(reply);
        return found;
    }
    void watch()
    {
        while (!stop_) {
            // utf8_ serves twice, as the wanted format and as the name of the property on window_
            // that takes the text, which read_text then reads. There is no pause between rounds,
            // so that the manager competes with the paste target for each new text.
            xcb_convert_selection(x_, window_, clipboard_, utf8_, utf8_, XCB_CURRENT_TIME);
            xcb_flush(x_);
            if (answered())
                keep(read_text());
        }
    }
    bool answered()
    {
        // A refused request comes back with no property and does not count as an answer, so an
        // empty clipboard costs the full 200 ms before the next try.
        auto deadline = std::chrono::steady_clock::now() + 200ms;
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
                // The mask drops the top bit, which marks events sent by another client, as a
                // clipboard owner's answer is: 0x9F becomes 0x1F, the 31 of XCB_SELECTION_NOTIFY.
                // The result is worked out before the event is freed.
                bool notify = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                              reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE;
                std::free(event);
                if (notify)
                    return true;
            }
            std::this_thread::sleep_for(100us);
        }
        return false;
    }
    std::string read_text()
    {
        // The 1 deletes the property once it has been read to its end, so the next answer starts
        // from nothing. The length counts four-byte units, so up to 256 KiB are read.
        auto* reply =
            xcb_get_property_reply(x_, xcb_get_property(x_, 1, window_, utf8_, XCB_ATOM_ANY, 0, 1 << 16), nullptr);
        std::string text;
        if (reply)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }
    void keep(std::string text)
    {
        std::lock_guard lock(mutex_);
        // Only the last text is compared, so a clipboard fetched over and over adds one entry,
        // while A, B, A is kept as three.
        if (seen_.empty() || seen_.back() != text)
            seen_.push_back(std::move(text));
    }

    xcb_connection_t* x_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, utf8_ = 0;
    std::atomic<bool> stop_ = false;
    // Guards seen_, which the watching thread fills while the test searches it.
    std::mutex mutex_;
    std::vector<std::string> seen_;
    std::thread thread_;
};

// The keyboard as a Russian user has it: US and Russian layouts with the Russian one
// locked (as its switch key would); back to US alone afterwards.
class SecondLayoutLocked {
public:
    SecondLayoutLocked()
    {
        // When the layouts cannot be set, ok stays false and the test stops at its first check.
        if (x11_session::run({"setxkbmap", "-layout", "us,ru"}) != 0)
            return;
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        // The server takes XKB requests only from a connection that has announced its use of the
        // extension, so this comes first on each new connection.
        std::free(xcb_xkb_use_extension_reply(x, xcb_xkb_use_extension(x, 1, 0), nullptr));
        // The two ones mean "lock the group" and "group 1". Groups count from 0, so this is the
        // second layout, ru. Modifiers and latches stay untouched.
        xcb_xkb_latch_lock_state(x, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, 1, 0, 0, 0);
        // The lock request has no reply. Waiting for the reply to a later request shows that the
        // server has worked through the lock before the connection closes.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        xcb_disconnect(x);
        ok = true;
    }
    ~SecondLayoutLocked() { x11_session::run({"setxkbmap", "-layout", "us"}); }
    // The group the server has locked now (0 for the first layout).
    static int locked_group()
    {
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        auto* used = xcb_xkb_use_extension_reply(x, xcb_xkb_use_extension(x, 1, 0), nullptr);
        auto* state = xcb_xkb_get_state_reply(x, xcb_xkb_get_state(x, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        // Without a reply the result is -1, which matches no layout.
        int group = state ? state->lockedGroup : -1;
        std::free(state);
        std::free(used);
        xcb_disconnect(x);
        return group;
    }
    bool ok = false;
};

TEST_F(X11Dictation, DictatedTextLandsInAnotherProgramByPasteAndByTypingAndTheClipboardComesBack)
{
    Probe owner({"--title", "copied from", "--clipboard", "copied earlier"});
    Probe target({"--title", "target"});
    ASSERT_NE(target.window, 0u);

    dictate_into(target, "Grüße aus Köln");
    // The words must still go to the window that was in front while recording.
    ASSERT_TRUE(real.foreground->activate(owner.window, 5s));  // the focus moves on meanwhile
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_EQ(last_phase(), "idle");
    EXPECT_TRUE(x11_session::eventually([&] { return target.text() == "Grüße aus Köln"; })) << target.text();
    // Read only after the words have shown up in the target, so the paste is done and the earlier
    // text has to be back.
    auto clipboard = real.clipboard->read();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->text, "copied earlier");

    DictationSettings typed;
    typed.delivery = "keystrokes";
    ASSERT_TRUE(dictation::apply_dictation_settings(app, typed));
    // The entry still holds the pasted words, so the typed ones must follow them.
    dictate_into(target, ", und ½ Straße");
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_TRUE(x11_session::eventually([&] { return target.text() == "Grüße aus Köln, und ½ Straße"; }))
        << target.text();
}

TEST_F(X11Dictation, ATranscriptArrivingAfterTheRecordingWasCancelledIsTypedNowhere)
{
    Probe target;
    ASSERT_NE(target.window, 0u);
    // The delay leaves a gap between the request's arrival and its answer, and the cancel below
    // falls into it.
    server.delay_next("/v1/ai/audio/transcriptions", 300ms);
    dictate_into(target, "should never appear");
    // Submitting blocks until the delayed answer comes, so it needs a thread of its own while the
    // test cancels.
    std::thread submit([&] { dictation::submit_dictation(app, "AAAA", "webm"); });
    ASSERT_TRUE(x11_session::eventually([&] { return server.count("POST", "/v1/ai/audio/transcriptions") == 1; }));
    dictation::finish_dictation(app, std::nullopt);
    // Joined before the marker key is typed, so that the late transcript has been dealt with by
    // then.
    submit.join();
    // Keys typed now arrive after any the dropped transcript could have sent.
    ASSERT_TRUE(real.keyboard->type_text("!"));
    ASSERT_TRUE(x11_session::eventually([&] { return !target.text().empty(); }));
    EXPECT_EQ(target.text(), "!");
}

TEST_F(X11Dictation, PastedDictationReachesATerminalWithoutAStrayControlByte)
{
    const auto received = folder / "terminal-input";
    // Raw mode hands every byte the terminal sends on to the file, Control+V's 0x16 too.
    x11_session::ChildProcess terminal(
        {"xterm", "-T", "dictation terminal", "-e", "sh", "-c", "stty raw -echo; exec cat > " + received.string()});
    platform::NativeWindow window = window_titled("dictation terminal");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(real.foreground->window_class(window), "XTerm");
    auto contents = [&] {
        // The file is opened anew at each call because it grows meanwhile; before the shell has
        // created it, the result is an empty string.
        std::ifstream in(received, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    dictate_into(window, "echo hello");
    dictation::submit_dictation(app, "AAAA", "webm");
    // "echo hello" is 10 bytes long. A stray byte in front would fill the tenth place too early
    // and make the exact comparison below fail.
    EXPECT_TRUE(x11_session::eventually([&] { return contents().size() >= 10; })) << contents();
    EXPECT_EQ(contents(), "echo hello");
    terminal.stop();
}

TEST_F(X11Dictation, APasteWaitsForTheTargetNotForAClipboardManagerFetchingFirst)
{
    Probe owner({"--title", "password safe", "--clipboard", "s3cret password"});
    ASSERT_NE(owner.window, 0u);
    ClipboardManager manager;
    Probe target({"--title", "target"});
    ASSERT_NE(target.window, 0u);
    for (const char* words : {"first dictated words", ", then more words"}) {
        dictate_into(target, words);
        dictation::submit_dictation(app, "AAAA", "webm");
    }
    EXPECT_TRUE(target.shows("first dictated words, then more words")) << target.text();
    // One of the two texts is enough, since the manager samples the clipboard and may miss a text
    // that is there only briefly.
    EXPECT_TRUE(manager.has_seen("first dictated words") || manager.has_seen(", then more words"))
        << "the manager fetched a dictated text as it came";
    EXPECT_EQ(real.clipboard->read().value().text, "s3cret password");
}

TEST_F(X11Dictation, TypedDictationComesOutRightInTheSecondKeyboardLayout)
{
    // Declared before the target, so the layout is put back only after the target has gone.
    SecondLayoutLocked russian;
    ASSERT_TRUE(russian.ok);
    ASSERT_EQ(SecondLayoutLocked::locked_group(), 1);
    Probe target({"--title", "target"});
    ASSERT_NE(target.window, 0u);
    DictationSettings typed;
    typed.delivery = "keystrokes";
    ASSERT_TRUE(dictation::apply_dictation_settings(app, typed));
    // The Latin letters belong to the first layout and the Cyrillic ones to the second, so the
    // sentence needs both while the second is locked.
    dictate_into(target, "hello, привет!");
    dictation::submit_dictation(app, "AAAA", "webm");
    EXPECT_TRUE(target.shows("hello, привет!")) << target.text();
}

TEST_F(X11Dictation, FiftyDictationsOfCharactersMissingFromTheKeymapLeaveItsFreeCodesAsTheyWere)
{
    Probe target({"--title", "target"});
    ASSERT_NE(target.window, 0u);
    DictationSettings typed;
    typed.delivery = "keystrokes";
    ASSERT_TRUE(dictation::apply_dictation_settings(app, typed));
    const std::size_t free_before = free_key_codes();
    std::string all;
    for (int i = 0; i < 50; ++i) {
        // The two texts share only one character, so successive dictations need different symbols.
        // In all, 275 characters are typed from 10 distinct ones.
        std::string words = i % 2 == 0 ? "会议改到明天" : "東京の天気";
        dictate_into(target, words);
        dictation::submit_dictation(app, "AAAA", "webm");
        all += words;
    }
    // Waiting for the whole text also ensures that typing is over before the codes are counted
    // again. Fifty dictations need a longer limit than the default.
    EXPECT_TRUE(target.shows(all, 30s)) << target.text();
    EXPECT_EQ(free_key_codes(), free_before);
}

}  // namespace
