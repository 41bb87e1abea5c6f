// The app's web process extension. It runs inside each page's web process and
// hands a large command answer, sent in shared memory beside the page's bridge
// reply, to the page's bridge as a string, so that the text never passes through
// the program's script engine; pieces of an answer sent ahead of it go the same
// way. It answers the program's message only once the page holds the text; without the page's bridge it leaves the
// message unhandled and the program sends the text through the reply itself. Events that carry bytes come the same way
// and reach the page's bridge with the bytes as a Uint8Array (handed_over_event.hpp). It also hands the C allocator's
// free pages back to the system once the process has gone idle, asks the script engine for a collection once per
// idle period, and has the engine drop its compiled code once nobody is about to act. Before any page loads, it sets
// the engine's options the pages run with (script_engine_options.hpp).
#include <JavaScriptCore/JSContextRef.h>
#include <dlfcn.h>
#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/desktop/origin.hpp"
#include "platform/gtk/handed_over_event.hpp"
#include "platform/gtk/handed_over_reply.hpp"
#include "platform/gtk/page_extension/page_work.hpp"
#include "platform/gtk/page_extension/script_engine_options.hpp"

namespace {

// The page's main frame is only reachable through a call marked deprecated: its
// replacement is not in this version of the API.
WebKitFrame* main_frame(WebKitWebPage* page)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return webkit_web_page_get_main_frame(page);
#pragma GCC diagnostic pop
}

JSCContext* page_script_context(WebKitWebPage* page)
{
    WebKitFrame* frame = main_frame(page);
    return frame ? webkit_frame_get_js_context(frame) : nullptr;
}

// Calls `method` of the page's bridge with the numbers, then the text if any; false
// when the page has no such bridge or the call threw (a piece that did not parse).
bool call_bridge(JSCContext* context, const char* method, std::initializer_list<guint64> numbers,
                 GBytes* text = nullptr)
{
    JSCValue* bridge = jsc_context_get_value(context, "__zintraBridge");
    bool called = false;
    if (jsc_value_is_object(bridge) && jsc_value_object_has_property(bridge, method)) {
        std::vector<JSCValue*> arguments;
        for (guint64 number : numbers)
            arguments.push_back(jsc_value_new_number(context, static_cast<double>(number)));
        if (text)
            arguments.push_back(jsc_value_new_string_from_bytes(context, text));
        JSCValue* result = jsc_value_object_invoke_methodv(bridge, method, arguments.size(), arguments.data());
        called = jsc_context_get_exception(context) == nullptr;
        jsc_context_clear_exception(context);
        if (result)
            g_object_unref(result);
        for (JSCValue* argument : arguments)
            g_object_unref(argument);
    }
    g_object_unref(bridge);
    return called;
}

struct Mapping {
    void* memory;
    std::size_t size;
};

void unmap(gpointer data)
{
    auto* mapping = static_cast<Mapping*>(data);
    munmap(mapping->memory, mapping->size);
    delete mapping;
}

// The `size` bytes of text at the start of the message's one descriptor, mapped
// read only; null when the message carries no such text.
GBytes* received_text(WebKitUserMessage* message, guint64 size)
{
    GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
    if (!descriptors || g_unix_fd_list_get_length(descriptors) != 1 || size == 0)
        return nullptr;
    int descriptor = g_unix_fd_list_get(descriptors, 0, nullptr);
    if (descriptor < 0)
        return nullptr;
    struct stat file { };
    void* memory = MAP_FAILED;
    if (fstat(descriptor, &file) == 0 && static_cast<guint64>(file.st_size) >= size)
        memory = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, descriptor, 0);
    close(descriptor);
    if (memory == MAP_FAILED)
        return nullptr;
    return g_bytes_new_with_free_func(memory, size, unmap, new Mapping{memory, size});
}

// The message's parameters when it is of `type` and its page is one of the app's own.
GVariant* app_page_parameters(WebKitWebPage* page, WebKitUserMessage* message, const char* type)
{
    const char* uri = webkit_web_page_get_uri(page);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!uri || !platform::is_app_origin(uri) || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(type)))
        return nullptr;
    return parameters;
}

// Hands the page's bridge the event with `bytes` in its payload's `field`, as a
// Uint8Array of its own: the mapping goes as soon as it is copied, and the program
// writes the buffer again once answered. A page without a bridge drops the event, as
// it drops the events evaluated as scripts.
void deliver_event(JSCContext* context, const char* event, const char* payload_text, const char* field, GBytes* bytes)
{
    JSCValue* bridge = jsc_context_get_value(context, "__zintraBridge");
    JSCValue* payload = jsc_value_new_from_json(context, payload_text);
    if (jsc_value_is_object(bridge) && jsc_value_object_has_property(bridge, "event") && payload &&
        jsc_value_is_object(payload)) {
        gsize size = 0;
        const void* data = g_bytes_get_data(bytes, &size);
        JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
        std::memcpy(jsc_value_typed_array_get_data(array, nullptr), data, size);
        jsc_value_object_set_property(payload, field, array);
        JSCValue* result =
            jsc_value_object_invoke_method(bridge, "event", G_TYPE_STRING, event, JSC_TYPE_VALUE, payload, G_TYPE_NONE);
        if (result)
            g_object_unref(result);
        g_object_unref(array);
    }
    jsc_context_clear_exception(context);
    if (payload)
        g_object_unref(payload);
    g_object_unref(bridge);
}

gboolean on_handed_over_event(WebKitWebPage* page, WebKitUserMessage* message)
{
    GVariant* parameters = app_page_parameters(page, message, "(ssst)");
    if (!parameters)
        return FALSE;
    const char* event = nullptr;
    const char* payload = nullptr;
    const char* field = nullptr;
    guint64 size = 0;
    g_variant_get(parameters, "(&s&s&st)", &event, &payload, &field, &size);
    GBytes* bytes = received_text(message, size);
    if (!bytes)
        return FALSE;
    if (JSCContext* context = page_script_context(page)) {
        deliver_event(context, event, payload, field, bytes);
        g_object_unref(context);
    }
    g_bytes_unref(bytes);
    webkit_user_message_send_reply(message, webkit_user_message_new(platform::handed_over_event_message, nullptr));
    return TRUE;
}

// Hands the message's text to the page's bridge `method` after the numbers, and
// answers the message once the page holds it; unanswered, the program sends the
// text another way.
gboolean hand_text_to_page(WebKitWebPage* page, WebKitUserMessage* message, const char* method,
                           std::initializer_list<guint64> numbers, guint64 size)
{
    GBytes* text = received_text(message, size);
    if (!text)
        return FALSE;
    JSCContext* context = page_script_context(page);
    bool taken = context && call_bridge(context, method, numbers, text);
    if (context)
        g_object_unref(context);
    g_bytes_unref(text);
    if (taken)
        webkit_user_message_send_reply(message,
                                       webkit_user_message_new(webkit_user_message_get_name(message), nullptr));
    return taken;
}

gboolean on_answer_pieces_dropped(WebKitWebPage* page, WebKitUserMessage* message)
{
    GVariant* parameters = app_page_parameters(page, message, "(t)");
    if (!parameters)
        return FALSE;
    guint64 stream = 0;
    g_variant_get(parameters, "(t)", &stream);
    if (JSCContext* context = page_script_context(page)) {
        call_bridge(context, "dropPieces", {stream});
        g_object_unref(context);
    }
    webkit_user_message_send_reply(message, webkit_user_message_new(platform::answer_pieces_dropped_message, nullptr));
    return TRUE;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer)
{
    const char* name = webkit_user_message_get_name(message);
    guint64 number = 0;
    guint64 place = 0;
    guint64 size = 0;
    if (g_strcmp0(name, platform::handed_over_event_message) == 0)
        return on_handed_over_event(page, message);
    if (g_strcmp0(name, platform::answer_pieces_dropped_message) == 0)
        return on_answer_pieces_dropped(page, message);
    if (g_strcmp0(name, platform::handed_over_reply_message) == 0) {
        GVariant* parameters = app_page_parameters(page, message, "(tt)");
        if (!parameters)
            return FALSE;
        g_variant_get(parameters, "(tt)", &number, &size);
        return hand_text_to_page(page, message, "file", {number}, size);
    }
    if (g_strcmp0(name, platform::answer_piece_message) == 0) {
        GVariant* parameters = app_page_parameters(page, message, "(ttt)");
        if (!parameters)
            return FALSE;
        g_variant_get(parameters, "(ttt)", &number, &place, &size);
        return hand_text_to_page(page, message, "piece", {number, place}, size);
    }
    return FALSE;
}

// Painting takes scratch surfaces of several MiB from the C allocator, as do the
// libraries below the engine. glibc keeps what they free in its heaps, and raises its
// trim threshold to the largest block freed, so an idle page would go on holding what
// its busiest frame once needed (10 to 16 MiB once the main window has drawn). The
// pages go back after each interval over which the pages did almost no work: while
// they work they stay, for the next frame to reuse.
constexpr guint idle_check_seconds = 2;
constexpr double idle_cpu_share = 0.02;

// The script engine collects when the pages allocate, so the garbage of their last
// work (a list parsed, a view rendered) stays on its heap for as long as they then sit
// still: 20 to 30 MiB once the main window has shown ten thousand tasks. The engine's
// public call only hints that garbage was left, and the pages' scheduler defers the
// collection it hints at: one hint brought none within 45 s of idleness, twenty at
// every interval one after 24 s. The engine's library also exports, with C linkage, the
// call that collects at once: it is looked up when the extension loads, and the hint
// stands in where the library has no such call.
using Collection = void (*)(JSContextRef);

Collection full_collection()
{
    if (void* collect = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"))
        return reinterpret_cast<Collection>(collect);
    return JSGarbageCollect;
}

// The engine keeps the compiled code of every function that ever ran, shared by the
// pages: 11 to 18 MiB once the main window has shown ten thousand tasks. Without it the
// next action takes 70 to 140 ms longer while its code compiles again, so it goes only
// when nobody is about to act: once nobody has acted in any window for minutes, or once
// every page is hidden, and in either case only after the pages have done no work for a
// while. The pages' own timers keep working all the while (a clock's tick re-renders a
// long list every minute), so what counts is the user's input, which each page records
// (boot/inputClock.ts); after a drop the code goes again only once the user has acted.
// The engine's library exports the call, and the lock it must be made under, with C++
// linkage only: they are looked up when the extension loads, and the code stays where
// the library has them not.
constexpr double input_pause_before_code_drop_ms = 180'000;
constexpr int quiet_checks_before_code_drop = 10;

class CodeDrop {
public:
    CodeDrop()
        : drop_(reinterpret_cast<DeleteAllCode>(
              dlsym(RTLD_DEFAULT, "_ZN3JSC2VM13deleteAllCodeENS_19DeleteAllCodeEffortE")))
        , lock_(reinterpret_cast<LockVm>(dlsym(RTLD_DEFAULT, "_ZN3JSC12JSLockHolderC1EPNS_2VME")))
        , unlock_(reinterpret_cast<Unlock>(dlsym(RTLD_DEFAULT, "_ZN3JSC12JSLockHolderD1Ev")))
    {
    }

    // The context's group is the engine's VM (the C API hands out one as the other).
    void operator()(JSContextRef context) const
    {
        if (!drop_ || !lock_ || !unlock_)
            return;
        void* vm = const_cast<OpaqueJSContextGroup*>(JSContextGetGroup(context));
        // A lock holder is one reference to the VM; the room is generous.
        alignas(std::max_align_t) unsigned char holder[4 * sizeof(void*)];
        lock_(holder, vm);
        drop_(vm, delete_all_code_if_not_collecting);
        unlock_(holder);
    }

private:
    using DeleteAllCode = void (*)(void* vm, int effort);
    using LockVm = void (*)(void* holder, void* vm);
    using Unlock = void (*)(void* holder);
    // JSC::DeleteAllCodeIfNotCollecting: a collection under way keeps the code.
    static constexpr int delete_all_code_if_not_collecting = 1;

    DeleteAllCode drop_;
    LockVm lock_;
    Unlock unlock_;
};

struct IdleWork {
    explicit IdleWork(WebKitWebExtension* extension)
        : extension(extension)
    {
    }

    WebKitWebExtension* extension;
    Collection collect = full_collection();
    CodeDrop drop_code;
    // The pages of this process, by id: they share one script engine.
    std::vector<guint64> pages;
    double work_at_last_check = page_extension::page_work_seconds();
    // Loading the pages is work.
    bool worked_since_collection = true;
    // The idle checks in a row over which the pages did almost no work.
    int quiet_checks = 0;
    // The pages' last input when their code was last dropped.
    std::optional<double> code_dropped_after_input;
};

JSGlobalContextRef page_global_context(WebKitWebPage* page)
{
    WebKitFrame* frame = main_frame(page);
    // The engine's own calls take the frame's context as the engine knows it, which only
    // the accessor marked deprecated gives.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
#pragma GCC diagnostic pop
}

struct PagesUse {
    bool all_hidden = true;
    // Milliseconds since the epoch; 0 when no page keeps the time.
    double last_input = 0;
};

void add_page_use(PagesUse& use, JSCContext* context)
{
    JSCValue* document = jsc_context_get_value(context, "document");
    if (jsc_value_is_object(document)) {
        JSCValue* hidden = jsc_value_object_get_property(document, "hidden");
        use.all_hidden = use.all_hidden && jsc_value_to_boolean(hidden);
        g_object_unref(hidden);
    }
    g_object_unref(document);
    JSCValue* input = jsc_context_get_value(context, "__zintraLastInput");
    if (jsc_value_is_number(input))
        use.last_input = std::max(use.last_input, jsc_value_to_double(input));
    g_object_unref(input);
}

PagesUse pages_use(const IdleWork& work)
{
    PagesUse use;
    for (guint64 id : work.pages) {
        WebKitWebPage* page = webkit_web_extension_get_page(work.extension, id);
        if (JSCContext* context = page ? page_script_context(page) : nullptr) {
            add_page_use(use, context);
            g_object_unref(context);
        }
    }
    return use;
}

bool time_to_drop_code(IdleWork& work)
{
    if (work.quiet_checks < quiet_checks_before_code_drop)
        return false;
    PagesUse use = pages_use(work);
    if (work.code_dropped_after_input && use.last_input <= *work.code_dropped_after_input)
        return false;
    double now_ms = static_cast<double>(g_get_real_time()) / 1000;
    if (!use.all_hidden && now_ms - use.last_input < input_pause_before_code_drop_ms)
        return false;
    work.code_dropped_after_input = use.last_input;
    return true;
}

// Any page's context reaches the engine that every page of the process runs on; the
// code goes first, so that the collection frees it.
void collect_script_garbage(IdleWork& work, bool dropping_code)
{
    std::erase_if(work.pages, [&](guint64 id) { return !webkit_web_extension_get_page(work.extension, id); });
    if (work.pages.empty())
        return;
    JSGlobalContextRef context = page_global_context(webkit_web_extension_get_page(work.extension, work.pages.front()));
    if (!context)
        return;
    if (dropping_code)
        work.drop_code(context);
    work.collect(context);
}

// Once per idle period, after the pages have worked, the script engine collects, and
// once per pause of the user's it drops its code; at every idle interval the C
// allocator's free pages go back.
gboolean on_idle_check(gpointer data)
{
    IdleWork& work = *static_cast<IdleWork*>(data);
    bool idle = page_extension::page_work_seconds() - work.work_at_last_check < idle_cpu_share * idle_check_seconds;
    if (!idle) {
        work.worked_since_collection = true;
        work.quiet_checks = 0;
    } else {
        ++work.quiet_checks;
        bool dropping_code = time_to_drop_code(work);
        if (work.worked_since_collection || dropping_code)
            collect_script_garbage(work, dropping_code);
        work.worked_since_collection = false;
        malloc_trim(0);
    }
    // Read after the collection and the trim, whose own time is not the pages' work.
    work.work_at_last_check = page_extension::page_work_seconds();
    return G_SOURCE_CONTINUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data)
{
    static_cast<IdleWork*>(data)->pages.push_back(webkit_web_page_get_id(page));
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(platform::page_extension_ready_message, nullptr),
                                         nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    for (const std::string& name : page_extension::set_script_engine_options())
        std::fprintf(stderr, "[zintra] the script engine has no option %s; it keeps its own\n", name.c_str());
    static IdleWork work(extension);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), &work);
    g_timeout_add_seconds(idle_check_seconds, on_idle_check, &work);
}
