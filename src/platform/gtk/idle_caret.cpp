#include "platform/gtk/idle_caret.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {
namespace {

// The engine reads the blink interval live, but a caret already blinking takes a new
// one only at its next turn, and may take it while hidden. So the pause makes the
// interval very long (far past any idle time, and small enough that GTK's own
// arithmetic on it cannot overflow), then starts each focused field's caret afresh,
// which shows it: its collapsed selection is taken away and placed again once the
// engine has drawn it gone (or before a key is handled, should one come first). The
// next interaction starts those carets afresh once more, blinking again at the
// desktop's pace, as a GTK field does at any key.
constexpr gint paused_blink_ms = G_MAXINT / 4;

// Where a view's focus is: "control" (an input or text area with a caret), "other"
// (an editable whose selection is not a field's own, such as the notes editor, whose
// selection its collaborators see, or a frame), or "none".
constexpr char focus_kind_script[] = R"js(
(() => {
  const active = document.activeElement;
  if (!active || active === document.body) return "none";
  if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) {
    let start = null;
    try { start = active.selectionStart; } catch { return "none"; }
    return start !== null && start === active.selectionEnd ? "control" : "none";
  }
  return active.isContentEditable || active instanceof HTMLIFrameElement ? "other" : "none";
})()
)js";

constexpr char restart_caret_script[] = R"js(
(() => {
  const field = document.activeElement;
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  const { selectionStart: start, selectionEnd: end, selectionDirection: direction } = field;
  if (start === null || start !== end) return;
  const selection = document.getSelection();
  selection.removeAllRanges();
  let timer = 0;
  const placeAgain = () => {
    clearTimeout(timer);
    removeEventListener("keydown", placeAgain, true);
    if (document.activeElement === field && selection.rangeCount === 0) field.setSelectionRange(start, end, direction);
  };
  addEventListener("keydown", placeAgain, true);
  timer = setTimeout(placeAgain, 100);
})()
)js";

// Runs apart from the pages' own scripts, which see nothing of it.
constexpr char script_world[] = "zintra-idle-caret";

bool is_interaction(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
        return true;
    case GDK_FOCUS_CHANGE:
        return event->focus_change.in != 0;
    default:
        return false;
    }
}

std::string answer_text(WebKitWebView* view, GAsyncResult* result)
{
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr);
    if (!value)
        return "none";
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    g_object_unref(value);
    return text;
}

gint timeout_seconds(GtkSettings* settings)
{
    gint seconds = 0;
    g_object_get(settings, "gtk-cursor-blink-timeout", &seconds, nullptr);
    return seconds;
}

gint64 timeout_ms(GtkSettings* settings) { return static_cast<gint64>(timeout_seconds(settings)) * 1000; }

void hand_to_gtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

// A screen reader may speak the caret's taking away and placing again as a move, so
// while the desktop runs one the carets blink on, as they did before.
bool screen_reader_running()
{
    constexpr char schema_id[] = "org.gnome.desktop.a11y.applications";
    constexpr char key[] = "screen-reader-enabled";
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schema_id, TRUE) : nullptr;
    if (!schema)
        return false;
    const bool has_key = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    if (!has_key)
        return false;
    GSettings* settings = g_settings_new(schema_id);
    const bool running = g_settings_get_boolean(settings, key);
    g_object_unref(settings);
    return running;
}

bool blinks(GtkSettings* settings)
{
    gboolean blink = FALSE;
    g_object_get(settings, "gtk-cursor-blink", &blink, nullptr);
    return blink;
}

}  // namespace

// One pause's questions to the views; the pause goes ahead once every view has answered.
struct IdleCaret::Round {
    std::uint64_t generation = 0;
    std::size_t pending = 0;
    bool vetoed = false;
    std::vector<WebKitWebView*> fields;
};

struct IdleCaret::Question {
    std::shared_ptr<IdleCaret*> owner;
    std::shared_ptr<Round> round;
};

IdleCaret::IdleCaret(Views views)
    : views_(std::move(views))
    , settings_(gtk_settings_get_default())
    , self_(std::make_shared<IdleCaret*>(this))
{
    last_interaction_us_ = g_get_monotonic_time();
    gdk_event_handler_set(dispatch, this, nullptr);
    arm(timeout_ms(settings_));
}

IdleCaret::~IdleCaret()
{
    *self_ = nullptr;
    gdk_event_handler_set(hand_to_gtk, nullptr, nullptr);
    if (timer_)
        g_source_remove(timer_);
    if (paused_)
        gtk_settings_reset_property(settings_, "gtk-cursor-blink-time");
}

void IdleCaret::dispatch(GdkEvent* event, gpointer self)
{
    if (is_interaction(event))
        static_cast<IdleCaret*>(self)->interacted();
    gtk_main_do_event(event);
}

void IdleCaret::interacted()
{
    last_interaction_us_ = g_get_monotonic_time();
    ++generation_;
    if (paused_) {
        paused_ = false;
        // Back to the desktop's own value, before the engine handles this event.
        gtk_settings_reset_property(settings_, "gtk-cursor-blink-time");
        restart_paused_carets();
    }
    if (timer_ == 0)
        arm(timeout_ms(settings_));
}

void IdleCaret::arm(gint64 delay_ms)
{
    // A desktop whose carets never blink, or never stop, is left as it is.
    const gint seconds = timeout_seconds(settings_);
    if (seconds <= 0 || seconds == G_MAXINT || !blinks(settings_))
        return;
    timer_ = g_timeout_add(static_cast<guint>(std::max<gint64>(delay_ms, 1)), on_timer, this);
}

gboolean IdleCaret::on_timer(gpointer self)
{
    static_cast<IdleCaret*>(self)->timer_fired();
    return G_SOURCE_REMOVE;
}

void IdleCaret::timer_fired()
{
    timer_ = 0;
    const gint64 timeout = timeout_ms(settings_);
    const gint64 idle_ms = (g_get_monotonic_time() - last_interaction_us_) / 1000;
    if (idle_ms < timeout)
        return arm(timeout - idle_ms);
    if (!paused_)
        begin_pause();
}

void IdleCaret::begin_pause()
{
    if (screen_reader_running())
        return arm(timeout_ms(settings_));
    auto round = std::make_shared<Round>();
    round->generation = generation_;
    const std::vector<WebKitWebView*> views = views_();
    round->pending = views.size() + 1;  // and one for this call, so that no answer ends the round early
    for (WebKitWebView* view : views) {
        auto* question = new Question{self_, round};
        webkit_web_view_evaluate_javascript(view, focus_kind_script, -1, script_world, nullptr, nullptr, on_answer,
                                            question);
    }
    if (--round->pending == 0)
        finish_round(*round);
}

void IdleCaret::on_answer(GObject* object, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Question> question(static_cast<Question*>(data));
    auto* view = WEBKIT_WEB_VIEW(object);
    const std::string kind = answer_text(view, result);
    IdleCaret* owner = *question->owner;
    Round& round = *question->round;
    if (kind == "other")
        round.vetoed = true;
    else if (kind == "control")
        round.fields.push_back(view);
    if (--round.pending == 0 && owner)
        owner->finish_round(round);
}

void IdleCaret::finish_round(Round& round)
{
    if (round.generation != generation_ || paused_)
        return;  // the user came back meanwhile
    if (round.vetoed) {
        // An editable that is not a field keeps blinking; look again after another timeout.
        return arm(timeout_ms(settings_));
    }
    paused_ = true;
    g_object_set(settings_, "gtk-cursor-blink-time", paused_blink_ms, nullptr);
    paused_fields_ = std::exchange(round.fields, {});
    restart_carets(paused_fields_);
}

void IdleCaret::restart_paused_carets() { restart_carets(std::exchange(paused_fields_, {})); }

void IdleCaret::restart_carets(const std::vector<WebKitWebView*>& fields)
{
    // Only views still open: a window may have gone since its view answered.
    for (WebKitWebView* view : views_())
        if (std::ranges::find(fields, view) != fields.end())
            webkit_web_view_evaluate_javascript(view, restart_caret_script, -1, script_world, nullptr, nullptr, nullptr,
                                                nullptr);
}

}  // namespace platform
