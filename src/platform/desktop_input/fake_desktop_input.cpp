#include "platform/desktop_input/fake_desktop_input.hpp"

#include "text/utf8.hpp"

#include <utility>

namespace platform {

void FakeDesktop::open_window(NativeWindow window, std::string title, std::optional<std::uint32_t> pid)
{
    std::lock_guard lock(mutex_);
    windows_[window] = {std::move(title), pid, {}};
}

void FakeDesktop::set_window_class(NativeWindow window, std::string name)
{
    std::lock_guard lock(mutex_);
    windows_[window].window_class = std::move(name);
}

void FakeDesktop::close_window(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    windows_.erase(window);
    if (foreground_ == window)
        foreground_.reset();
}

void FakeDesktop::set_foreground(std::optional<NativeWindow> window)
{
    {
        std::lock_guard lock(mutex_);
        foreground_ = window;
        ++foreground_changes_;
    }
    foreground_changed_.notify_all();
}

class FakeDesktop::Changes final : public ActiveWindowChanges {
public:
    explicit Changes(FakeDesktop& desktop)
        : desktop_(desktop)
    {
        std::lock_guard lock(desktop_.mutex_);
        seen_ = desktop_.foreground_changes_;
    }
    bool wait(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(desktop_.mutex_);
        bool changed = desktop_.foreground_changed_.wait_for(
            lock, timeout, [&] { return desktop_.foreground_changes_ != seen_ || interrupted_; });
        changed = changed && !std::exchange(interrupted_, false);
        seen_ = desktop_.foreground_changes_;
        return changed;
    }

    void interrupt() override
    {
        {
            std::lock_guard lock(desktop_.mutex_);
            interrupted_ = true;
        }
        desktop_.foreground_changed_.notify_all();
    }

private:
    FakeDesktop& desktop_;
    std::uint64_t seen_ = 0;
    bool interrupted_ = false;  // guarded by the desktop's mutex
};

void FakeDesktop::report_active_window_changes(bool report)
{
    std::lock_guard lock(mutex_);
    report_changes_ = report;
}

std::unique_ptr<ActiveWindowChanges> FakeDesktop::watch_active_window()
{
    {
        std::lock_guard lock(mutex_);
        if (!report_changes_)
            return nullptr;
    }
    return std::make_unique<Changes>(*this);
}

void FakeDesktop::set_rect(NativeWindow window, ScreenRect rect)
{
    std::lock_guard lock(mutex_);
    windows_[window].rect = rect;
}

void FakeDesktop::refuse_minimize(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    windows_[window].refuses_minimize = true;
}

void FakeDesktop::set_keys_held(KeysHeld held)
{
    std::lock_guard lock(mutex_);
    held_ = held;
}

void FakeDesktop::set_clipboard(std::optional<std::string> text, bool other_content)
{
    std::lock_guard lock(mutex_);
    clipboard_ = {std::move(text), other_content};
}

void FakeDesktop::fail_clipboard_reads(bool fail)
{
    std::lock_guard lock(mutex_);
    clipboard_fails_ = fail;
}

void FakeDesktop::fail_keys(std::optional<std::string> error)
{
    std::lock_guard lock(mutex_);
    key_error_ = std::move(error);
}

void FakeDesktop::accept_pastes(bool accept)
{
    std::lock_guard lock(mutex_);
    accept_pastes_ = accept;
}

std::string FakeDesktop::received(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    return found == windows_.end() ? std::string() : found->second.received;
}

std::vector<std::string> FakeDesktop::actions()
{
    std::lock_guard lock(mutex_);
    return actions_;
}

std::optional<std::string> FakeDesktop::clipboard_text()
{
    std::lock_guard lock(mutex_);
    return clipboard_.text;
}

std::optional<NativeWindow> FakeDesktop::foreground()
{
    std::lock_guard lock(mutex_);
    return foreground_;
}

bool FakeDesktop::exists(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    return windows_.contains(window);
}

std::optional<std::string> FakeDesktop::title(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    if (found == windows_.end() || found->second.title.empty())
        return std::nullopt;
    return found->second.title;
}

std::optional<std::uint32_t> FakeDesktop::process_id(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    return found == windows_.end() ? std::nullopt : found->second.pid;
}

std::optional<std::string> FakeDesktop::window_class(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    return found == windows_.end() ? std::nullopt : found->second.window_class;
}

std::expected<void, std::string> FakeDesktop::activate(NativeWindow window, std::chrono::milliseconds)
{
    std::lock_guard lock(mutex_);
    actions_.push_back("activate " + std::to_string(window));
    if (!windows_.contains(window))
        return std::unexpected(std::string("the window is gone"));
    foreground_ = window;
    ++foreground_changes_;
    foreground_changed_.notify_all();
    return {};
}

bool FakeDesktop::minimize(NativeWindow window, std::chrono::milliseconds)
{
    std::lock_guard lock(mutex_);
    actions_.push_back("minimize " + std::to_string(window));
    auto found = windows_.find(window);
    if (found == windows_.end())
        return false;
    if (!found->second.refuses_minimize)
        found->second.minimized = true;
    return found->second.minimized;
}

bool FakeDesktop::is_minimized(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    return found != windows_.end() && found->second.minimized;
}

std::optional<ScreenRect> FakeDesktop::rect(NativeWindow window)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    return found == windows_.end() ? std::nullopt : found->second.rect;
}

std::vector<NativeWindow> FakeDesktop::client_windows()
{
    std::lock_guard lock(mutex_);
    std::vector<NativeWindow> list;
    for (const auto& [window, state] : windows_)
        list.push_back(window);
    return list;
}

std::optional<std::chrono::milliseconds> FakeDesktop::idle_time() { return std::chrono::milliseconds(0); }

KeysHeld FakeDesktop::hotkey_held(const Hotkey&)
{
    std::lock_guard lock(mutex_);
    return held_;
}

void FakeDesktop::release_modifiers()
{
    std::lock_guard lock(mutex_);
    actions_.push_back("release modifiers");
}

std::expected<void, std::string> FakeDesktop::type_text(std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (key_error_)
        return std::unexpected(*key_error_);
    std::string typed = ::text::encode_utf8(keyboard_text(text));
    actions_.push_back("type " + typed);
    if (foreground_ && windows_.contains(*foreground_))
        windows_[*foreground_].received += typed;
    return {};
}

std::expected<void, std::string> FakeDesktop::send_paste()
{
    std::lock_guard lock(mutex_);
    if (key_error_)
        return std::unexpected(*key_error_);
    actions_.push_back("paste");
    if (accept_pastes_ && foreground_ && windows_.contains(*foreground_) && clipboard_.text) {
        windows_[*foreground_].received += *clipboard_.text;
        served_ = true;
    }
    return {};
}

std::expected<ClipboardContents, std::string> FakeDesktop::read()
{
    std::lock_guard lock(mutex_);
    if (clipboard_fails_)
        return std::unexpected(std::string("the clipboard's owner did not answer"));
    return clipboard_;
}

std::expected<void, std::string> FakeDesktop::set_text(std::string text)
{
    std::lock_guard lock(mutex_);
    actions_.push_back("clipboard " + text);
    clipboard_ = {std::move(text), false};
    served_ = false;
    return {};
}

void FakeDesktop::await_paste_by(std::optional<NativeWindow>)
{
    std::lock_guard lock(mutex_);
    served_ = false;
}

bool FakeDesktop::wait_until_served(std::chrono::milliseconds)
{
    std::lock_guard lock(mutex_);
    return served_;
}

}  // namespace platform
