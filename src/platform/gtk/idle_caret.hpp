#pragma once
// The caret of a focused text field in the web views stops blinking once the user has
// left keyboard and pointer alone for the desktop's `gtk-cursor-blink-timeout`, as
// GTK's own fields do, and blinks again from the next interaction. Each blink draws a
// frame through the web and UI processes: about 1 % of a core while a prompt waits on
// screen with nobody at it. While the desktop runs a screen reader, carets blink on.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class IdleCaret {
public:
    // The views whose carets may blink, listed afresh at each pause.
    using Views = std::function<std::vector<WebKitWebView*>()>;

    // Takes over GDK's event dispatch (every event still reaches GTK) until destroyed;
    // one at a time, after GTK has opened its display.
    explicit IdleCaret(Views views);
    IdleCaret(const IdleCaret&) = delete;
    IdleCaret& operator=(const IdleCaret&) = delete;
    ~IdleCaret();

private:
    struct Round;
    struct Question;

    void interacted();
    void arm(gint64 delay_ms);
    static gboolean on_timer(gpointer self);
    void timer_fired();
    void begin_pause();
    static void on_answer(GObject* view, GAsyncResult* result, gpointer data);
    void finish_round(Round& round);
    void restart_paused_carets();
    void restart_carets(const std::vector<WebKitWebView*>& fields);
    static void dispatch(GdkEvent* event, gpointer self);

    Views views_;
    GtkSettings* settings_;
    gint64 last_interaction_us_ = 0;
    guint timer_ = 0;
    bool paused_ = false;
    // The views whose carets the pause started afresh.
    std::vector<WebKitWebView*> paused_fields_;
    // Moves at every interaction, so that a round of questions begun before it is dropped.
    std::uint64_t generation_ = 0;
    // Shared with the questions still out, which may outlive this object.
    std::shared_ptr<IdleCaret*> self_;
};

}  // namespace platform
