/*
 * Runs a callable on a new pthread whose stack size the caller picks, and blocks until it returns.
 */
#include "app/large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace app {
namespace {

void* run_work(void* work)
{
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (error == 0)
        error = pthread_create(&thread, &attributes, run_work, &work);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return std::unexpected(std::string(std::strerror(error)));
    // The thread reaches `work` through a pointer into this call's frame, so the join must come
    // before the return.
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace app
