// Keys through XTEST. A character that no key of the current layout produces is typed
// on a spare key code (one with no symbols, so no physical key sends it) mapped to that
// character for the time being. Programs translate a key code with the mapping they
// fetched last, so a spare code is given a new character only after the keys typed with
// its old one have had time to arrive; the mapping is left in place afterwards.
#include <xcb/xtest.h>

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
using Clock = std::chrono::steady_clock;

constexpr xcb_keysym_t no_symbol = 0;
constexpr xcb_keysym_t shift_l = 0xffe1, shift_r = 0xffe2, control_l = 0xffe3, control_r = 0xffe4;
constexpr xcb_keysym_t meta_l = 0xffe7, meta_r = 0xffe8, alt_l = 0xffe9, alt_r = 0xffea;
constexpr xcb_keysym_t super_l = 0xffeb, super_r = 0xffec, iso_level3_shift = 0xfe03;
constexpr xcb_keysym_t return_key = 0xff0d, tab_key = 0xff09, v_key = 0x76;

constexpr std::size_t events_per_batch = 8;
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

    // Codes whose first column gives the symbol (the second column with `shifted`).
    std::vector<xcb_keycode_t> codes_for(xcb_keysym_t symbol, bool shifted = false) const
    {
        std::vector<xcb_keycode_t> codes;
        std::size_t column = shifted ? 1 : 0;
        if (per_code_ <= column)
            return codes;
        for (std::size_t i = 0; i * per_code_ < symbols_.size(); ++i)
            if (symbols_[i * per_code_ + column] == symbol)
                codes.push_back(static_cast<xcb_keycode_t>(first_ + i));
        return codes;
    }

    // The longest run of consecutive codes without symbols: a round maps all of its
    // characters in one request, so the other programs re-read the map once per round.
    std::vector<xcb_keycode_t> spare_codes() const
    {
        std::vector<xcb_keycode_t> longest, run;
        for (std::size_t i = 0; i * per_code_ < symbols_.size() && per_code_ > 0; ++i) {
            auto begin = symbols_.begin() + static_cast<std::ptrdiff_t>(i * per_code_);
            if (std::all_of(begin, begin + per_code_, [](xcb_keysym_t s) { return s == no_symbol; })) {
                run.push_back(static_cast<xcb_keycode_t>(first_ + i));
                if (run.size() > longest.size())
                    longest = run;
            } else {
                run.clear();
            }
        }
        return longest;
    }

private:
    xcb_keycode_t first_ = 0;
    std::size_t per_code_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};

class X11Keyboard final : public KeyboardInput {
public:
    explicit X11Keyboard(std::shared_ptr<XcbConnection> connection)
        : x_(std::move(connection))
    {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(x_->get(), &xcb_test_id);
        has_xtest_ = xtest && xtest->present;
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

        std::map<xcb_keysym_t, xcb_keycode_t> assigned;  // spare codes given a symbol in this round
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
            if (auto plain = map.codes_for(symbol); !plain.empty()) {
                tap(plain.front(), false);
                continue;
            }
            if (auto shifted = map.codes_for(symbol, true); !shifted.empty() && !shift.empty()) {
                tap(shifted.front(), true);
                continue;
            }
            auto found = assigned.find(symbol);
            if (found == assigned.end()) {
                if (spare.empty())
                    return std::unexpected(std::string("the keyboard has no free key to type this character"));
                if (assigned.size() == spare.size()) {
                    type_round(assigned, events);
                    assigned.clear();
                    events.clear();
                }
                found = assigned.emplace(symbol, spare[assigned.size()]).first;
            }
            tap(found->second, false);
        }
        type_round(assigned, events);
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
        last_event_ = Clock::now();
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

    void type_round(const std::map<xcb_keysym_t, xcb_keycode_t>& assigned, const std::vector<KeyEvent>& events)
    {
        if (!assigned.empty()) {
            std::this_thread::sleep_until(last_event_ + keys_arrive);
            // The assigned codes are the first of the spare run, in order.
            xcb_keycode_t first = 0xFF;
            for (const auto& [symbol, code] : assigned)
                first = std::min(first, code);
            std::vector<xcb_keysym_t> symbols(assigned.size() * 2, no_symbol);
            for (const auto& [symbol, code] : assigned) {
                symbols[(code - first) * 2] = symbol;
                symbols[(code - first) * 2 + 1] = symbol;
            }
            xcb_change_keyboard_mapping(x_->get(), static_cast<std::uint8_t>(assigned.size()), first, 2,
                                        symbols.data());
            x_->sync();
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
        last_event_ = Clock::now();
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
    std::mutex typing_;
    Clock::time_point last_event_{};
};

}  // namespace

std::shared_ptr<KeyboardInput> make_keyboard(std::shared_ptr<XcbConnection> connection)
{
    return std::make_shared<X11Keyboard>(std::move(connection));
}

}  // namespace platform::x11
