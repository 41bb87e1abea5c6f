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
    explicit Report(StreamControl& control)
        : control_(control)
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
            const std::string tool = event.value("tool", json::Value("")).is_string() ? event.value("tool", "") : "";
            run_.steps.push_back({event.value("text", ""), tool});
            if (is_desktop_tool(tool))
                control_.post_result(ToolResult{"result", std::string(out_of_reach), std::nullopt});
        } else if (kind == "done") {
            run_.ok = true;
        } else if (kind == "error") {
            run_.error = event.value("message", "The assistant could not finish this run.");
        } else if (kind == "canceled") {
            run_.error = stop_reason_;
        }
        return kind == "done" || kind == "error" || kind == "canceled";
    }

    void stopping(std::string reason) { stop_reason_ = std::move(reason); }
    UnattendedRun take() { return std::move(run_); }

private:
    StreamControl& control_;
    UnattendedRun run_;
    std::string stop_reason_ = "The run was stopped.";
};

}  // namespace

UnattendedRun run_unattended(Agent& agent, const std::string& user_id, const std::string& instruction,
                             std::chrono::milliseconds limit, std::stop_token stop)
{
    StreamControl control(random_id::new_uuid().value_or("automation-run"), user_id);
    records::ChatStreamRequest request;
    request.history = {records::ChatTurn{"user", instruction}};
    request.dynamicContext =
        "This is one of the user's automations, running on its own: no one is reading along, and the user's "
        "computer cannot be reached. Carry out the instruction and report what you did in a few sentences.";
    std::mutex mutex;
    std::condition_variable woken;
    bool news = false;
    control.set_waker([&] {
        std::lock_guard lock(mutex);
        news = true;
        woken.notify_all();
    });
    std::jthread worker([&] { agent.run(control, request); });
    Report report(control);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool finished = false;
    bool stopping = false;
    while (!finished) {
        {
            std::unique_lock lock(mutex);
            woken.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
                             [&] { return news; });
            news = false;
        }
        StreamControl::Taken taken = control.take();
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
    control.set_waker({});
    return report.take();
}

}  // namespace server_ai
