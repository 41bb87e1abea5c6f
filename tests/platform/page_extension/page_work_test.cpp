#include "platform/gtk/page_extension/page_work.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <thread>

namespace {

// All the CPU this thread has used, in the kernel too.
double thread_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Repeats `step` until it has cost `seconds` of CPU on the thread that runs it.
void spend(double seconds, const std::function<void()>& step)
{
    double until = thread_cpu_seconds() + seconds;
    while (thread_cpu_seconds() < until)
        step();
}

// Long enough a step that the clock's reading between steps (a system call, counted
// as the kernel's time) stays a small part of what it spends, on a loaded machine too.
void compute()
{
    volatile unsigned sum = 0;
    for (unsigned i = 0; i < 1000000; ++i)
        sum = sum + i * i;
}

// What the engine's memory check does: the whole memory map, read from the kernel.
void read_memory_map()
{
    int file = ::open("/proc/self/smaps", O_RDONLY);
    ASSERT_GE(file, 0);
    std::array<char, 64 * 1024> buffer{};
    while (::read(file, buffer.data(), buffer.size()) > 0) { }
    ::close(file);
}

struct Case {
    std::string what;
    std::function<void()> spend_a_tenth_of_a_second;
    bool counts;
};

TEST(PageWork, CountsTheMainThreadComputingButNotTheKernelReadingTheMemoryMapNorOtherThreads)
{
    const Case cases[] = {
        {"computing on the main thread", [] { spend(0.1, compute); }, true},
        {"reading the memory map", [] { spend(0.1, read_memory_map); }, false},
        {"computing on another thread", [] { std::thread([] { spend(0.1, compute); }).join(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double before = page_extension::page_work_seconds();
        c.spend_a_tenth_of_a_second();
        double counted = page_extension::page_work_seconds() - before;
        if (c.counts)
            EXPECT_GT(counted, 0.08);
        else
            EXPECT_LT(counted, 0.03);
    }
}

}  // namespace
