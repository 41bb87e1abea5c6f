/*
 * Builds the fixed description of the program: its identity, windows and page policy. The main
 * window is filled in directly, while the quick and notification windows start from a shared
 * overlay base and are adjusted afterwards.
 */
#include "app/application_context.hpp"

#include "quick_window/geometry.hpp"

namespace app {

std::vector<platform::WindowDefinition> window_table()
{
    using platform::Size;
    platform::WindowDefinition main;
    main.label = "main";
    main.path = "index.html";
    main.title = "Zintra";
    main.size = {1400, 900};
    main.min_size = Size{1280, 820};
    main.focus_on_create = true;
    main.shadow = true;

    // Sets what both overlays have in common; a field assigned on the returned window later
    // overrides it, as the quick window does with its loading.
    auto overlay = [](std::string label, std::string path, std::string title, Size size) {
        platform::WindowDefinition window;
        window.label = std::move(label);
        window.path = std::move(path);
        window.title = std::move(title);
        window.size = size;
        window.transparent = true;
        window.always_on_top = true;
        window.in_taskbar = false;
        window.native_file_drop = true;
        window.load_when_first_shown = true;
        return window;
    };
    // The quick window also shows voice and dictation, which a shortcut starts recording
    // at once: a page that only began loading then would miss the start.
    platform::WindowDefinition quick = overlay("quick", "index.html#/quick", "Zintra - Quick", {600, 1200});
    // Taken from `quick_window`, so the window's lower bound cannot drift from that module's
    // constant.
    quick.min_size = Size{quick_window::min_side, quick_window::min_side};
    quick.load_when_first_shown = false;
    platform::WindowDefinition notification =
        overlay("notification", "index.html#/notification", "Zintra - Notification", {420, 96});
    notification.min_size = Size{360, 48};

    return {main, quick, notification};
}

std::string content_security_policy()
{
    // The literals join into one string, so each directive before the last needs its own "; " or
    // it would run into the next. `base-uri`, `form-action` and `frame-ancestors` do not fall back
    // to `default-src` and therefore have to be named.
    return "default-src 'self'; "
           "script-src 'self'; "
           "style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob:; "
           "font-src 'self' data:; "
           "media-src 'self' data: blob:; "
           "connect-src 'self' data: blob:; "
           "worker-src 'self' blob:; "
           "frame-src 'none'; "
           "child-src 'none'; "
           "object-src 'none'; "
           "base-uri 'none'; "
           "form-action 'none'; "
           "frame-ancestors 'none'";
}

ApplicationContext build_application_context(const assets::AssetTable& assets)
{
    // Only the address of `assets` is kept, so the table must outlive the context.
    return {.product_name = "Zintra",
            .version = ZINTRA_VERSION,
            .identifier = "com.zintra.app",
            .windows = window_table(),
            .content_security_policy = content_security_policy(),
            .assets = &assets};
}

}  // namespace app
