/*
 * Keeps a table of window states by label and applies each operation as a plain field change.
 * Nearly all changes go through one helper that takes the lock, spends an injected failure and
 * looks the label up before touching the state. A destroyed window stays in the table marked
 * closed, so its last state can still be inspected while further changes to it are refused. A
 * close request first asks the event handler, which may veto it.
 */
#include "platform/fake/fake_windows.hpp"

#include <utility>

namespace platform {

// Runs `apply` on the state with the mutex held, so `apply` must not call back into this object.
template <class Change>
Status FakeWindows::change(std::string_view label, Change&& apply)
{
    std::lock_guard lock(mutex_);
    // An injected failure is spent before the label is checked: after fail_next("x"), a change to
    // an unknown label returns "x", and repeating it returns "window not found". An empty text
    // means no failure is pending.
    if (!failure_.empty())
        return std::unexpected(std::exchange(failure_, {}));
    auto found = windows_.find(label);
    if (found == windows_.end() || found->second.closed)
        return std::unexpected("window not found: " + std::string(label));
    apply(found->second);
    return {};
}

// Takes no lock itself: the caller must hold mutex_, which is not recursive.
bool FakeWindows::open(std::string_view label) const
{
    auto found = windows_.find(label);
    return found != windows_.end() && !found->second.closed;
}

bool FakeWindows::exists(std::string_view label) const
{
    std::lock_guard lock(mutex_);
    return open(label);
}

Status FakeWindows::create(const WindowDefinition& definition)
{
    std::lock_guard lock(mutex_);
    if (!failure_.empty())
        return std::unexpected(std::exchange(failure_, {}));
    if (open(definition.label))
        return std::unexpected("window exists already: " + definition.label);
    // The label of a closed window may be used again; assigning a whole new state clears its old
    // flags and geometry.
    windows_[definition.label] = FakeWindowState{.transparent = definition.transparent};
    return {};
}
Status FakeWindows::destroy(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.closed = true, w.visible = false; });
}

Status FakeWindows::show(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.visible = true; });
}
Status FakeWindows::hide(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.visible = false, w.focused = false; });
}
Status FakeWindows::unminimize(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.minimized = false; });
}
Status FakeWindows::focus(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.focused = true; });
}
Status FakeWindows::minimize(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.minimized = true; });
}
// Leaves a pending failure untouched, so a query between fail_next() and the operation under test
// does not use it up.
std::expected<bool, std::string> FakeWindows::is_maximized(std::string_view label) const
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end())
        return std::unexpected("window not found: " + std::string(label));
    return found->second.maximized;
}
Status FakeWindows::maximize(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.maximized = true; });
}
Status FakeWindows::unmaximize(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.maximized = false; });
}
Status FakeWindows::request_close(std::string_view label)
{
    if (!exists(label))
        return std::unexpected("window not found: " + std::string(label));
    // Called with mutex_ free, so the handler may call operations such as hide() on this object
    // without deadlock. A veto counts as success and leaves the window open.
    if (handler_ && handler_(label, WindowEvent::close_requested) == EventVerdict::prevent)
        return {};
    // Looks the label up afresh, because the handler may have destroyed the window meanwhile; the
    // result is then "window not found".
    return change(label, [](FakeWindowState& w) { w.closed = true, w.visible = false; });
}
Status FakeWindows::set_geometry(std::string_view label, int x, int y, int width, int height)
{
    return change(label, [&](FakeWindowState& w) { w.x = x, w.y = y, w.width = width, w.height = height; });
}
Status FakeWindows::start_dragging(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.dragging = true; });
}
Status FakeWindows::clear_background(std::string_view label)
{
    return change(label, [](FakeWindowState& w) { w.transparent = true; });
}

}  // namespace platform
