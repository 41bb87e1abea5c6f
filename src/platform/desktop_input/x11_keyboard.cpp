// Keys through XTEST. A character is typed on the key that gives it in the keyboard
// group (layout) locked now; one that no such key produces is typed on a spare key code
// (one with no symbols, so no physical key sends it) mapped to that character for the
// time being. Programs translate a key code with the mapping they fetched last, so a
// spare code is given back (mapped to nothing again) only after the keys typed with it
// have had time to arrive.
#include <xcb/xtest.h>
// The XKB header names a field `explicit`, which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <thread>

#include "platform/desktop_input/xcb_connection.hpp"
#include "platform/shortcuts/x11_keysyms.hpp"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

constexpr xcb_keysym_t no_symbol = 0;
constexpr xcb_keysym_t shift_l = 0xffe1, shift_r = 0xffe2, control_l = 0xffe3, control_r = 0xffe4;
constexpr xcb_keysym_t meta_l = 0xffe7, meta_r = 0xffe8, alt_l = 0xffe9, alt_r = 0xffea;
constexpr xcb_keysym_t super_l = 0xffeb, super_r = 0xffec, iso_level3_shift = 0xfe03;
constexpr xcb_keysym_t return_key = 0xff0d, tab_key = 0xff09, v_key = 0x76;

constexpr std::size_t events_per_batch = 32;
constexpr auto pause_between_batches = 2ms;
constexpr auto mapping_settles = 30ms;
constexpr auto keys_arrive = 150ms;

xcb_keysym_t keysym_for(char32_t c)
{
    if (c == U'\n')
        return return_key;
    if (c == U'\t')
        return tab_key;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    return 0x01000000 + c;
}

struct KeyEvent {
    bool press = true;
    xcb_keycode_t code = 0;
};

// The server's key map as fetched once: which key codes give which symbols.
class KeyMap {
public:
    explicit KeyMap(XcbConnection& x)
    {
        const xcb_setup_t* setup = x.setup();
        first_ = setup->min_keycode;
        std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(x.get(), first_, count);
        Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(x.get(), cookie, nullptr));
        if (!reply)
            return;
        per_code_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        symbols_.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }

    // Codes whose first column gives the symbol (the second column with `shifted`): the
    // first group, where modifier keys are found whatever the layout.
    std::vector<xcb_keycode_t> codes_for(xcb_keysym_t symbol, bool shifted = false) const
    {
        return codes_in_group(symbol, 0, shifted);
    }

    // Codes that give the symbol in keyboard group `group` (0 for the first), plain or
    // with `shifted`. The core map holds two columns per group for the first two groups;
    // a key of one group only gives that group's symbols in every group, as the server
    // wraps the group around. Characters of later groups are left to the spare codes.
    std::vector<xcb_keycode_t> codes_in_group(xcb_keysym_t symbol, std::uint8_t group, bool shifted) const
    {
        if (group > 1)
            return {};
        std::size_t level = shifted ? 1 : 0;
        return codes_where([&](const xcb_keysym_t* key) {
            bool has_second_group = per_code_ >= 4 && (key[2] != no_symbol || key[3] != no_symbol);
            std::size_t column = (group == 1 && has_second_group ? 2 : 0) + level;
            return column < per_code_ && key[column] == symbol;
        });
    }

    // Every code without symbols, those of the longest runs of consecutive ones first:
    // each run a round maps costs one mapping change, which every program (the window
    // manager re-grabbing its keys among them) answers by reading the map again.
    std::vector<xcb_keycode_t> spare_codes() const
    {
        std::vector<xcb_keycode_t> free = codes_where([&](const xcb_keysym_t* key) {
            return std::all_of(key, key + per_code_, [](xcb_keysym_t s) { return s == no_symbol; });
        });
        std::vector<std::vector<xcb_keycode_t>> runs;
        for (xcb_keycode_t code : free) {
            if (runs.empty() || runs.back().back() + 1 != code)
                runs.emplace_back();
            runs.back().push_back(code);
        }
        std::ranges::stable_sort(runs, std::greater<>(), &std::vector<xcb_keycode_t>::size);
        free.clear();
        for (const auto& run : runs)
            free.insert(free.end(), run.begin(), run.end());
        return free;
    }

private:
    // Codes whose row of symbols satisfies `matches`.
    template <typename Match>
    std::vector<xcb_keycode_t> codes_where(Match matches) const
    {
        std::vector<xcb_keycode_t> codes;
        if (per_code_ == 0)
            return codes;
        for (std::size_t i = 0; i * per_code_ < symbols_.size(); ++i)
            if (matches(symbols_.data() + i * per_code_))
                codes.push_back(static_cast<xcb_keycode_t>(first_ + i));
        return codes;
    }

    xcb_keycode_t first_ = 0;
    std::size_t per_code_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};

// Consecutive runs of the codes, each with its symbols: one mapping request per run.
std::vector<std::pair<xcb_keycode_t, std::vector<xcb_keysym_t>>>
runs_of(const std::map<xcb_keycode_t, xcb_keysym_t>& symbols_by_code)
{
    std::vector<std::pair<xcb_keycode_t, std::vector<xcb_keysym_t>>> runs;
    for (const auto& [code, symbol] : symbols_by_code) {
        if (runs.empty() || runs.back().first + runs.back().second.size() != code)
            runs.push_back({code, {}});
        runs.back().second.push_back(symbol);
    }
    return runs;
}

class X11Keyboard final : public KeyboardInput {
public:
    explicit X11Keyboard(std::shared_ptr<XcbConnection> connection)
        : x_(std::move(connection))
    {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(x_->get(), &xcb_test_id);
        has_xtest_ = xtest && xtest->present;
        Reply<xcb_xkb_use_extension_reply_t> xkb(xcb_xkb_use_extension_reply(
            x_->get(), xcb_xkb_use_extension(x_->get(), XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        has_xkb_ = xkb && xkb->supported;
    }

    KeysHeld hotkey_held(const Hotkey& hotkey) override
    {
        KeyMap map(*x_);
        std::vector<std::vector<xcb_keycode_t>> required;
        auto require = [&](std::initializer_list<xcb_keysym_t> symbols) {
            std::vector<xcb_keycode_t> any;
            for (xcb_keysym_t symbol : symbols)
                for (xcb_keycode_t code : map.codes_for(symbol))
                    any.push_back(code);
            required.push_back(std::move(any));
        };
        if (hotkey.modifiers & modifier_control)
            require({control_l, control_r});
        if (hotkey.modifiers & modifier_alt)
            require({alt_l, alt_r, meta_l, meta_r});
        if (hotkey.modifiers & modifier_shift)
            require({shift_l, shift_r});
        if (hotkey.modifiers & modifier_super)
            require({super_l, super_r});
        if (xcb_keysym_t key = x11_keysym(hotkey.code); key != no_symbol && !map.codes_for(key).empty())
            require({key});
        if (required.empty())
            return KeysHeld::unknown;
        auto down = pressed_keys();
        if (!down)
            return KeysHeld::unknown;
        for (const auto& any : required)
            if (std::none_of(any.begin(), any.end(), [&](xcb_keycode_t code) { return is_down(*down, code); }))
                return KeysHeld::no;
        return KeysHeld::yes;
    }

    void release_modifiers() override
    {
        if (!has_xtest_)
            return;
        std::lock_guard lock(typing_);
        KeyMap map(*x_);
        auto down = pressed_keys();
        if (!down)
            return;
        std::vector<KeyEvent> releases;
        for (xcb_keysym_t symbol :
             {control_l, control_r, alt_l, alt_r, meta_l, meta_r, shift_l, shift_r, super_l, super_r, iso_level3_shift})
            for (xcb_keycode_t code : map.codes_for(symbol))
                if (is_down(*down, code))
                    releases.push_back({false, code});
        send(releases);
        x_->sync();
    }

    std::expected<void, std::string> type_text(std::string_view text) override
    {
        if (!has_xtest_)
            return std::unexpected(std::string(no_xtest));
        std::lock_guard lock(typing_);
        KeyMap map(*x_);
        std::vector<xcb_keycode_t> spare = map.spare_codes();
        auto shift = map.codes_for(shift_l);
        std::uint8_t group = locked_group();

        std::map<xcb_keycode_t, xcb_keysym_t> assigned;  // spare codes given a symbol in this round
        std::map<xcb_keysym_t, xcb_keycode_t> code_of;
        std::map<xcb_keycode_t, xcb_keysym_t> given_back;  // every spare code used, mapped to nothing
        std::vector<KeyEvent> events;
        auto tap = [&](xcb_keycode_t code, bool shifted) {
            if (shifted)
                events.push_back({true, shift.front()});
            events.push_back({true, code});
            events.push_back({false, code});
            if (shifted)
                events.push_back({false, shift.front()});
        };
        for (char32_t c : keyboard_text(text)) {
            xcb_keysym_t symbol = keysym_for(c);
            if (auto plain = map.codes_in_group(symbol, group, false); !plain.empty()) {
                tap(plain.front(), false);
                continue;
            }
            if (auto shifted = map.codes_in_group(symbol, group, true); !shifted.empty() && !shift.empty()) {
                tap(shifted.front(), true);
                continue;
            }
            auto found = code_of.find(symbol);
            if (found == code_of.end()) {
                if (spare.empty())
                    return std::unexpected(std::string("the keyboard has no free key to type this character"));
                if (assigned.size() == spare.size()) {
                    type_round(assigned, events);
                    assigned.clear();
                    code_of.clear();
                    events.clear();
                }
                xcb_keycode_t code = spare[assigned.size()];
                assigned.emplace(code, symbol);
                given_back.emplace(code, no_symbol);
                found = code_of.emplace(symbol, code).first;
            }
            tap(found->second, false);
        }
        type_round(assigned, events);
        if (!given_back.empty())
            map_codes(given_back);
        return {};
    }

    std::expected<void, std::string> send_paste() override
    {
        if (!has_xtest_)
            return std::unexpected(std::string(no_xtest));
        std::lock_guard lock(typing_);
        KeyMap map(*x_);
        auto control = map.codes_for(control_l);
        auto v = map.codes_for(v_key);
        if (control.empty() || v.empty())
            return std::unexpected(std::string("the keyboard has no Control or V key"));
        send({{true, control.front()}, {true, v.front()}, {false, v.front()}, {false, control.front()}});
        x_->sync();
        return {};
    }

private:
    static constexpr const char* no_xtest = "The keystrokes could not be sent: this display does not accept synthetic "
                                            "key input (the XTEST extension is missing).";

    using KeyState = std::array<std::uint8_t, 32>;

    std::optional<KeyState> pressed_keys()
    {
        Reply<xcb_query_keymap_reply_t> reply(xcb_query_keymap_reply(x_->get(), xcb_query_keymap(x_->get()), nullptr));
        if (!reply)
            return std::nullopt;
        KeyState keys{};
        std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
        return keys;
    }

    static bool is_down(const KeyState& keys, xcb_keycode_t code) { return keys[code / 8] & (1u << (code % 8)); }

    // The keyboard group locked now; the first when the server cannot tell.
    std::uint8_t locked_group()
    {
        if (!has_xkb_)
            return 0;
        Reply<xcb_xkb_get_state_reply_t> state(
            xcb_xkb_get_state_reply(x_->get(), xcb_xkb_get_state(x_->get(), XCB_XKB_ID_USE_CORE_KBD), nullptr));
        return state ? state->group : 0;
    }

    void map_codes(const std::map<xcb_keycode_t, xcb_keysym_t>& symbols_by_code)
    {
        for (const auto& [first, symbols] : runs_of(symbols_by_code)) {
            std::vector<xcb_keysym_t> columns;
            for (xcb_keysym_t symbol : symbols)
                columns.insert(columns.end(), {symbol, symbol});
            xcb_change_keyboard_mapping(x_->get(), static_cast<std::uint8_t>(symbols.size()), first, 2, columns.data());
        }
        x_->sync();
    }

    // Maps the round's spare codes and types its keys; returns once they have had time
    // to arrive, when the codes may be given another symbol or back (no dictation may
    // use up the spare codes).
    void type_round(const std::map<xcb_keycode_t, xcb_keysym_t>& assigned, const std::vector<KeyEvent>& events)
    {
        if (!assigned.empty()) {
            map_codes(assigned);
            std::this_thread::sleep_for(mapping_settles);
        }
        for (std::size_t start = 0; start < events.size(); start += events_per_batch) {
            if (start > 0)
                std::this_thread::sleep_for(pause_between_batches);
            auto first = events.begin() + static_cast<std::ptrdiff_t>(start);
            send(std::vector<KeyEvent>(
                first, first + static_cast<std::ptrdiff_t>(std::min(events_per_batch, events.size() - start))));
        }
        x_->sync();
        if (!assigned.empty())
            std::this_thread::sleep_for(keys_arrive);
    }

    void send(const std::vector<KeyEvent>& events)
    {
        for (const KeyEvent& event : events)
            xcb_test_fake_input(x_->get(), event.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, event.code, XCB_CURRENT_TIME,
                                XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(x_->get());
    }

    std::shared_ptr<XcbConnection> x_;
    bool has_xtest_ = false;
    bool has_xkb_ = false;
    std::mutex typing_;
};

}  // namespace

std::shared_ptr<KeyboardInput> make_keyboard(std::shared_ptr<XcbConnection> connection)
{
    return std::make_shared<X11Keyboard>(std::move(connection));
}

}  // namespace platform::x11
