/*
 * Runs one agent turn to its end while the caller waits. A worker thread runs the agent, and the
 * calling thread sleeps until the stream's waker sets a flag under a mutex, then takes the waiting
 * events and folds them into the result. A desktop tool's step is answered on the spot with a
 * fixed text, so the turn can go on without the user's computer. A stop request or a passed
 * deadline only asks the agent to stop; the loop goes on until the stream has ended.
 */
#include "server/ai/unattended.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "random_id/uuid.hpp"
#include "server/ai/tools.hpp"
#include "json/value.hpp"

namespace server_ai {
namespace {

constexpr std::string_view out_of_reach =
    "The user's computer cannot be reached while an automation runs: this tool is not available. Do the task with "
    "the workspace tools, or say what the user should do themselves.";

// What the agent reported so far.
class Report {
public:
    Report(StreamControl& control, const UnattendedTurn& turn)
        : control_(control)
        , turn_(turn)
    {
    }

    // Reads one event of the agent's; true once it was the last.
    bool read(const std::string& text)
    {
        const json::Value event = json::Value::parse(text, nullptr, false);
        const std::string kind = event.value("kind", "");
        if (kind == "delta") {
            run_.text += event.value("text", "");
        } else if (kind == "step") {
            // The tool is looked at as a raw value first, since it may be missing or of another
            // type, such as null; anything but a string becomes the empty name.
            const std::string tool = event.value("tool", json::Value("")).is_string() ? event.value("tool", "") : "";
            run_.steps.push_back({event.value("text", ""), tool});
            if (turn_.on_step)
                turn_.on_step(run_.steps.back());
            if (is_desktop_tool(tool))
                control_.post_result(ToolResult{"result", turn_.out_of_reach, std::nullopt});
        } else if (kind == "done") {
            run_.ok = true;
        } else if (kind == "error") {
            run_.error = event.value("message", "The assistant could not finish this run.");
        } else if (kind == "canceled") {
            // The reason was set by stopping() before the stop was asked for, so it is in place
            // when this event is read.
            run_.error = stop_reason_;
        }
        return kind == "done" || kind == "error" || kind == "canceled";
    }

    void stopping(std::string reason) { stop_reason_ = std::move(reason); }
    UnattendedRun take() { return std::move(run_); }

private:
    StreamControl& control_;
    // Held by reference, as is the control: both must outlive the report.
    const UnattendedTurn& turn_;
    UnattendedRun run_;
    std::string stop_reason_ = "The run was stopped.";
};

}  // namespace

UnattendedRun run_unattended(Agent& agent, const std::string& user_id, const std::string& instruction,
                             std::chrono::milliseconds limit, std::stop_token stop)
{
    UnattendedTurn turn{{}, std::string(out_of_reach)};
    turn.request.history = {records::ChatTurn{"user", instruction}};
    turn.request.dynamicContext =
        "This is one of the user's automations, running on its own: no one is reading along, and the user's "
        "computer cannot be reached. Carry out the instruction and report what you did in a few sentences.";
    return run_unattended(agent, user_id, std::move(turn), limit, std::move(stop));
}

UnattendedRun run_unattended(Agent& agent, const std::string& user_id, UnattendedTurn turn,
                             std::chrono::milliseconds limit, std::stop_token stop)
{
    StreamControl control(random_id::new_uuid().value_or("unattended-run"), user_id);
    std::mutex mutex;
    std::condition_variable woken;
    // Guarded by the mutex. A wake that comes before the wait begins leaves it true, so that wake
    // is not lost.
    bool news = false;
    const auto wake = [&] {
        std::lock_guard lock(mutex);
        news = true;
        woken.notify_all();
    };
    control.set_waker(wake);
    // A stop wakes the wait at once: a spoken turn the user talks over ends without delay.
    const std::stop_callback woken_by_stop(stop, wake);
    // Declared after the control, the mutex and the condition it uses, so that its joining
    // destructor runs before theirs if the loop throws.
    std::jthread worker([&] { agent.run(control, turn.request); });
    Report report(control, turn);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool finished = false;
    bool stopping = false;
    while (!finished) {
        {
            std::unique_lock lock(mutex);
            woken.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
                             [&] { return news; });
            // Cleared before the events are taken: one that arrives later sets it again and ends
            // the next wait.
            news = false;
        }
        StreamControl::Taken taken = control.take();
        // read() stands on the left of the ||, so the events after the last one in a batch are
        // still read.
        for (const std::string& event : taken.events)
            finished = report.read(event) || finished;
        finished = finished || taken.finished;
        if (finished || stopping)
            continue;
        if (stop.stop_requested()) {
            report.stopping("The server stopped during this run.");
            stopping = true;
            control.stop();
        } else if (std::chrono::steady_clock::now() >= deadline) {
            report.stopping("The run took longer than its time limit and was stopped.");
            stopping = true;
            control.stop();
        }
    }
    worker.join();
    // The waker refers to locals of this function, so it is taken off before they go.
    control.set_waker({});
    return report.take();
}

}  // namespace server_ai
