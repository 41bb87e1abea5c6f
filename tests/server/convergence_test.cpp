// Two installations of one user converge through zintra-server while a proxy
// between them and the server injects every fault kind in turn, in both sync
// modes: each round both save, edit and delete tasks at the same time, then
// list until they agree. Nothing saved may be lost and nothing deleted may come
// back, though each side lists and pushes while the other's deletes are still
// unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "categories_store/categories.hpp"
#include "clock/now_millis.hpp"
#include "devices/collection_device.hpp"
#include "fault_proxy/fault_proxy.hpp"
#include "server_fixture.hpp"
#include "tasks_store/tasks.hpp"

namespace server_tests {
namespace {

using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;
constexpr int rounds = 16;
constexpr int settling_passes = 6;

// What each task should read as once both sides agree: its title, or nothing once deleted.
class Expected {
public:
    void saved(const std::string& id, const std::string& title)
    {
        std::lock_guard lock(mutex_);
        titles_[id] = title;
    }
    void deleted(const std::string& id)
    {
        std::lock_guard lock(mutex_);
        titles_[id] = std::nullopt;
    }
    std::map<std::string, std::string> live() const
    {
        std::lock_guard lock(mutex_);
        std::map<std::string, std::string> found;
        for (const auto& [id, title] : titles_)
            if (title)
                found[id] = *title;
        return found;
    }
    // The live ids that `device_index` of two may change in `round`: each task has one
    // such side per round, so the expected outcome does not hang on which side's request
    // the server took first; the side changes from round to round.
    std::vector<std::string> owned(int device_index, int round) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        for (const auto& [id, title] : titles_)
            if (title && (std::hash<std::string>{}(id) + static_cast<std::size_t>(round)) % 2 ==
                             static_cast<std::size_t>(device_index))
                ids.push_back(id);
        return ids;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::optional<std::string>> titles_;
};

// Both sides' clocks run an hour behind, and no two edits share a stamp. A legacy
// list keeps a task the server does not list while its stamp is under a minute old
// (its own push may still be on the way), so with stamps of now a delete made on the
// other side would only show after that minute.
json::Value task(const std::string& id, const std::string& title)
{
    static std::mutex mutex;
    static std::int64_t last = 0;
    std::lock_guard lock(mutex);
    last = std::max(last + 1, clock_time::now_millis() - 3'600'000);
    return {{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", last}};
}

std::map<std::string, std::string> listed(Device& device)
{
    std::map<std::string, std::string> titles;
    auto reply = device.invoke("tasks_list");
    if (!reply)
        return {{"(list failed)", reply.error()}};
    for (const json::Value& item : *reply)
        titles[item.at("id").get<std::string>()] = item.at("title").get<std::string>();
    return titles;
}

class Convergence : public ServerTest {
protected:
    // The installations are the program's own client: each of its requests keeps the protocol.
    void configure(server_main::Config& config) override { config.strict_client = true; }
    void SetUp() override
    {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        tasks_store::clear_remote_tasks_cache();
        account_ = registered();
        proxy_ = std::make_unique<fault_proxy::FaultProxy>(server_->port());
    }
    void TearDown() override
    {
        proxy_.reset();
        ServerTest::TearDown();
    }

    // A session of its own for each installation, as two sign-ins give.
    devices::SignedIn signed_in()
    {
        Account session = account_;
        Reply login = call(http::Method::Post, "/v1/auth/login", sign_in_body(account_.email, account_.password));
        EXPECT_EQ(login.status, 200u) << login.body;
        adopt(session, login);
        return devices::SignedIn{proxy_->base_url(), session.user_id, session.access, session.refresh};
    }

    // One side's share of a round: two new tasks, an edit and a delete of tasks it
    // may change this round, and a list between them, whatever the requests meet.
    static void act(Device& device, int index, int round, Expected& expected)
    {
        const auto owned = expected.owned(index, round);
        const std::string prefix = "r" + std::to_string(round) + "-d" + std::to_string(index) + "-";
        for (int n = 0; n < 2; ++n) {
            const std::string id = prefix + std::to_string(n);
            (void)device.invoke("task_save", {{"task", task(id, id)}});
            expected.saved(id, id);
        }
        (void)device.invoke("tasks_list");
        if (!owned.empty()) {
            const std::string title = owned.front() + " edited in round " + std::to_string(round);
            (void)device.invoke("task_save", {{"task", task(owned.front(), title)}});
            expected.saved(owned.front(), title);
        }
        if (owned.size() > 1) {
            (void)device.invoke("task_delete", {{"id", owned.back()}});
            expected.deleted(owned.back());
        }
    }

    void converge_under_every_fault(bool sync_v2)
    {
        Device laptop(signed_in());
        Device desktop(signed_in());
        laptop.sync_v2(sync_v2);
        desktop.sync_v2(sync_v2);
        Expected expected;
        for (int round = 0; round < rounds; ++round) {
            const auto fault = fault_proxy::all_faults[round % fault_proxy::all_faults.size()];
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::string(fault_proxy::fault_name(fault)));
            proxy_->inject(fault, 2 + round % 2);
            std::thread other([&] { act(desktop, 1, round, expected); });
            act(laptop, 0, round, expected);
            other.join();
            proxy_->clear();

            std::map<std::string, std::string> on_laptop, on_desktop;
            for (int pass = 0; pass < settling_passes; ++pass) {
                on_laptop = listed(laptop);
                on_desktop = listed(desktop);
                if (on_laptop == expected.live() && on_desktop == expected.live())
                    break;
            }
            ASSERT_EQ(on_laptop, expected.live());
            ASSERT_EQ(on_desktop, expected.live());
        }
        EXPECT_GT(proxy_->faults_met(), static_cast<std::size_t>(rounds));
        EXPECT_TRUE(laptop.dirty("tasks").empty());
        EXPECT_TRUE(desktop.dirty("tasks").empty());
    }

    Account account_;
    std::unique_ptr<fault_proxy::FaultProxy> proxy_;
};

TEST_P(Convergence, TwoInstancesAgreeUnderEveryFaultInTheLegacyMode) { converge_under_every_fault(false); }

TEST_P(Convergence, TwoInstancesAgreeUnderEveryFaultInSyncV2) { converge_under_every_fault(true); }

INSTANTIATE_TEST_SUITE_P(Stores, Convergence, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
