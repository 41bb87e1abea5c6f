#include "platform/credentials/bounded_call.hpp"

namespace platform::credentials {

CallScope::CallScope(std::chrono::milliseconds limit)
    : context_(g_main_context_new())
    , cancellable_(g_cancellable_new())
    , timer_(g_timeout_source_new(static_cast<guint>(limit.count())))
{
    g_main_context_push_thread_default(context_);
    g_source_set_callback(timer_, &CallScope::on_limit, this, nullptr);
    g_source_attach(timer_, context_);
}

CallScope::~CallScope()
{
    g_source_destroy(timer_);
    g_source_unref(timer_);
    // Calls cancelled late may still have results queued; let them finish
    // here so that nothing is dispatched after the context is gone.
    while (g_main_context_pending(context_))
        g_main_context_iteration(context_, FALSE);
    g_main_context_pop_thread_default(context_);
    g_object_unref(cancellable_);
    g_main_context_unref(context_);
}

void CallScope::keep_result(GObject*, GAsyncResult* result, gpointer slot)
{
    *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean CallScope::on_limit(gpointer scope)
{
    auto* self = static_cast<CallScope*>(scope);
    self->timed_out_ = true;
    // Cancelling on this thread matters: a pending prompt is dismissed from
    // here, and the dismissal's own reply comes back to this context.
    g_cancellable_cancel(self->cancellable_);
    return G_SOURCE_REMOVE;
}

std::string no_answer_message(std::chrono::milliseconds limit)
{
    std::string span = limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " seconds"
                                                 : std::to_string(limit.count()) + " milliseconds";
    return "The credential store did not answer within " + span +
           " (it may be waiting for its unlock prompt to be answered)";
}

}  // namespace platform::credentials
