/*
 * Runs the real shutdown sequence while a save-as call is blocked on an open dialog in the thread
 * pool. The pool can finish only if the dialog is answered, so shutdown runs on a thread of its
 * own with a time limit, and each step callback records its name for the order check at the end.
 */
#include "app/shutdown.hpp"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_dialog/fake_file_dialogs.hpp"
#include "save_file/save_file_as.hpp"

namespace {

using namespace std::chrono_literals;

// Quitting while a save-as dialog is open: the body waiting for the dialog is
// answered "cancelled" and the process ends, in the one order.
TEST(Shutdown, AnOpenSaveDialogNeverKeepsTheProcessFromEnding)
{
    command::ManagedState state;
    auto dialogs = std::make_shared<platform::FakeFileDialogs>();
    dialogs->leave_open = true;
    state.manage<platform::FileDialogs>(dialogs);
    boost::asio::thread_pool pool(2);

    std::promise<command::CommandResult> reply;
    boost::asio::post(pool, [&] {
        reply.set_value(save_file::save_file_as({dialogs}, "notes.txt", std::vector<std::uint8_t>{'x'}));
    });
    // Waits until the dialog is really open; shutting down earlier would not exercise the blocked
    // call.
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         dialogs->open_dialogs() == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(dialogs->open_dialogs(), 1u);

    std::vector<std::string> steps;
    auto reply_ready = reply.get_future();
    auto ended = std::async(std::launch::async, [&] {
        app::shut_down({state, pool, [&] { steps.push_back("hand-overs"); }, [&] { steps.push_back("focus mode"); },
                        [&] { steps.push_back("sockets"); },
                        [&] {
                            // A zero wait only asks whether the save call has replied by the time
                            // this step runs, which tells if the pool's work was finished first.
                            steps.push_back(reply_ready.wait_for(0s) == std::future_status::ready
                                                ? "desktop services after the pool"
                                                : "desktop services before the pool");
                        }});
    });
    bool ended_in_time = ended.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(ended_in_time) << "shutting down waited for a dialog nobody can answer";
    // Without this a failed run would hang, because the wait below has no time limit.
    if (!ended_in_time)
        dialogs->settle_pending();  // lets the test itself end
    ended.wait();

    auto answered = reply_ready.get();
    ASSERT_TRUE(answered) << answered.error();
    // A cancelled dialog is a successful reply holding null, not an error.
    EXPECT_EQ(*answered, nullptr);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"hand-overs", "focus mode", "sockets", "desktop services after the pool"}));
}

}  // namespace
