// A focus session belongs to the user signed in when it started: a sign-out
// or a sign-in as somebody else ends it and tells the windows, and a nudge of
// that session, whenever it comes (even while the new user's credentials are
// being written), is filed in nobody's history. The guard's settings are
// those of whoever is signed in.
#include <gtest/gtest.h>

#include <unistd.h>

#include "backend_auth/backend.hpp"
#include "backend_auth/session.hpp"
#include "backend_auth/session_writer.hpp"
#include "focus_guard/guard.hpp"
#include "focus_mode/focus_mode.hpp"
#include "focus_mode/monitor_output.hpp"
#include "focus_shield/shield.hpp"
#include "focus_store/focus_store.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

// The credential store, with a step to take after each change of an entry.
class WatchedCredentials final : public platform::credentials::CredentialStore {
public:
    // Reading changes nothing, so it does not trigger the step.
    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override
    {
        return inner_.get(service, account);
    }
    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override
    {
        // The entry is changed first and the step runs next, before the caller gets its result.
        // The step therefore sees the store as it stands halfway through a sign-in. It runs even
        // if the change failed.
        auto done = inner_.set(service, account, secret);
        changed();
        return done;
    }
    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        auto done = inner_.remove(service, account);
        changed();
        return done;
    }

    std::function<void()> after_change;

private:
    void changed()
    {
        // Calling an empty std::function throws, and most of the tests set no step.
        if (after_change)
            after_change();
    }

    platform::credentials::MemoryCredentialStore inner_;
};

// Builds the focus parts around fake windows and an in-memory credential store, with the real
// backend session code between them. Signing in goes through that code, so the tests see the same
// reactions to a user change as the program. The monitor's output is called directly in place of a
// running monitor, which lets a test choose exactly when a nudge is filed.
class FocusUserChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = std::make_shared<local_store::StoreContext>(folder_, credentials_);
        state_.manage(context_);
        state_.manage(backend_);
        sign_in_as("ada");
        ASSERT_TRUE(focus_.prepare());
        // The guard, the shield handle and the activity aggregator are not managed by this
        // fixture; they can be found in the state after prepare has run, so these lookups must
        // follow it.
        guard_ = state_.find<focus_guard::FocusGuard>();
        // The clock handed over is fixed, so results do not depend on when the test runs.
        output_ = std::make_shared<focus_mode::ProgramMonitorOutput>(
            app_, state_.find<focus_shield::ShieldHandle>(), state_.find<focus_activity::ActivityAggregator>(), guard_,
            [] { return std::int64_t{1'718'186'400'000}; });
    }
    void TearDown() override { focus_.stop(); }

    void sign_in_as(const std::string& user_id)
    {
        records::BackendAuthResponse reply;
        reply.accessToken = "access-" + user_id;
        reply.refreshToken = "refresh-" + user_id;
        reply.user.id = user_id;
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(backend_auth::store_new_session(*backend_, reply));
    }
    // A nudge of the session running now, as the monitor hands it on.
    records::FocusHistoryEntry nudge_of_running_session()
    {
        // Must be called while the session runs: the start time copied here is what later tells
        // whose nudge it is. Once the session has ended there is no start and 0 is used. The time
        // of the nudge grows with each call, so entries stay distinct.
        auto state = guard_->snapshot_focus_state();
        return {.sessionStartedAt = state.startedAt.value_or(0), .occurredAt = ++occurred_at_, .nudgeCount = 1};
    }
    std::size_t history_of(const std::string& user_id)
    {
        // Reading a history signs that user in, because the store opens for whoever is signed in.
        // It therefore ends another user's running session, and callers must sign back in before
        // they go on.
        sign_in_as(user_id);
        auto store = local_store::UserStore::open(*context_);
        EXPECT_TRUE(store) << store.error();
        auto history = focus_store::list_focus_history(*store, focus_store::program_focus_files(folder_));
        EXPECT_TRUE(history) << history.error();
        return history ? history->size() : 0;
    }
    std::size_t signed_out_history()
    {
        auto store = local_store::UserStore::open(*context_);
        // Counts the entries kept for nobody, so the caller must have signed out first.
        EXPECT_TRUE(store && !store->user_id()) << "somebody is signed in";
        auto history = store ? focus_store::list_focus_history(*store, focus_store::program_focus_files(folder_))
                             : std::unexpected(store.error());
        return history ? history->size() : 0;
    }
    std::vector<json::Value> focus_states()
    {
        // Payloads keep the order in which they were sent, so the last one is what the windows
        // show now.
        std::vector<json::Value> found;
        for (const auto& event : events_.events())
            if (event.event == "zintra://focus-state-changed")
                found.push_back(event.payload);
        return found;
    }

    // Members are built from top to bottom and destroyed in reverse, so the order of these
    // declarations matters. The folder must exist before its path is taken, and the fakes must
    // precede the handle that keeps their addresses and outlive the focus mode built on it.
    temporary_folder::TemporaryFolder temporary_{"focus-mode"};  // removed after the store closes
    std::filesystem::path folder_ = temporary_.path();
    std::shared_ptr<WatchedCredentials> credentials_ = std::make_shared<WatchedCredentials>();
    std::shared_ptr<backend_auth::Backend> backend_ = std::make_shared<backend_auth::Backend>(credentials_);
    std::shared_ptr<local_store::StoreContext> context_;
    command::ManagedState state_;
    platform::FakeWindows windows_;
    platform::FakeOpener opener_;
    platform::RecordingEvents events_;
    platform::InlineMainThread main_thread_;
    command::AppHandle app_{&windows_, &opener_, &events_, &main_thread_, &state_};
    focus_mode::FocusMode focus_{app_};
    std::shared_ptr<focus_guard::FocusGuard> guard_;
    std::shared_ptr<focus_mode::ProgramMonitorOutput> output_;
    std::int64_t occurred_at_ = 1'718'186'400'000;
};

TEST_F(FocusUserChange, ASessionEndsWithItsUserAndItsNudgesAreFiledForNobodyElse)
{
    for (bool sign_out : {false, true}) {
        SCOPED_TRACE(sign_out ? "a sign-out, then Grace signs in" : "Grace signs in over the session");
        sign_in_as("ada");
        // Both rounds share one folder, so the second finds entries left by the first. Comparing
        // with a count taken beforehand keeps the rounds apart.
        std::size_t ada_before = history_of("ada");
        std::size_t grace_before = history_of("grace");
        // Reading Grace's history has just signed her in, so Ada must return before her session
        // starts.
        sign_in_as("ada");
        guard_->start_session(25, {}, occurred_at_);
        // This nudge is filed while Ada is still signed in and accounts for the one entry expected
        // in her history at the end.
        output_->append_history(nudge_of_running_session());
        // Built now because it needs the start time of Ada's session, which is gone after the
        // change.
        auto late_nudge = nudge_of_running_session();  // on its way while the user changes

        if (sign_out)
            ASSERT_TRUE(backend_auth::clear_backend_session(*backend_));
        sign_in_as("grace");
        EXPECT_FALSE(guard_->snapshot_focus_state().active) << "Ada's session runs on for Grace";
        ASSERT_FALSE(focus_states().empty());
        EXPECT_EQ(focus_states().back()["active"], false) << "the windows were not told";
        // By now another user's store would open, so the entry must be turned away by the session
        // it names, not by who is signed in.
        output_->append_history(late_nudge);

        EXPECT_EQ(history_of("grace"), grace_before) << "Ada's nudge was filed in Grace's history";
        EXPECT_EQ(history_of("ada"), ada_before + 1) << "Ada's nudge before the change is hers";
    }
}

// Grace's sign-in writes her session entry by entry; a nudge of Ada's
// session filed after any one of those writes reaches neither Grace's
// history nor the signed-out one.
TEST_F(FocusUserChange, ANudgeFiledWhileTheNewUsersCredentialsAreWrittenIsFiledForNobody)
{
    // The number of credential changes in a sign-in is not written down here; the loop finds it.
    // If there were three, rounds 1 to 3 would file the nudge after the first, second and third
    // change, and round 4 would end the loop because its change is not reached.
    for (std::size_t write = 1;; ++write) {
        SCOPED_TRACE("the nudge comes after credential change " + std::to_string(write));
        std::size_t grace_before = history_of("grace");
        // Signing out here allows the signed-out history to be counted before Ada returns.
        ASSERT_TRUE(backend_auth::clear_backend_session(*backend_));
        std::size_t signed_out_before = signed_out_history();
        sign_in_as("ada");
        // Moving the time on gives each round's session its own start, so a nudge cannot pass for
        // one of an earlier round.
        guard_->start_session(25, {}, ++occurred_at_);
        auto late_nudge = nudge_of_running_session();
        std::size_t changes = 0;
        // Set after Ada's sign-in and the start of her session, so the count covers the changes of
        // Grace's sign-in alone.
        credentials_->after_change = [&] {
            if (++changes == write)
                output_->append_history(late_nudge);
        };
        sign_in_as("grace");
        // The step refers to variables of this round and must be gone before they are. It would
        // also fire on the sign-ins made by the checks below.
        credentials_->after_change = {};
        if (changes < write)
            break;
        // Grace is signed in again for this count, hence the sign-out before the next one.
        EXPECT_EQ(history_of("grace"), grace_before) << "Ada's nudge was filed in Grace's history";
        ASSERT_TRUE(backend_auth::clear_backend_session(*backend_));
        EXPECT_EQ(signed_out_history(), signed_out_before) << "Ada's nudge was filed in the signed-out history";
    }
}

TEST_F(FocusUserChange, TheGuardTakesTheSettingsOfWhoeverSignsIn)
{
    sign_in_as("ada");
    auto adas = guard_->read_focus_guard_settings();
    // Both values differ from the defaults of 90 and 8, so a change of settings can be seen in
    // either.
    adas.defaultSessionMinutes = 50;
    adas.cooldownMinutes = 3;
    // The guard returns the settings it now works under, and those are what gets saved.
    adas = guard_->replace_settings(adas, occurred_at_);
    // Opened while Ada is signed in, so the settings are saved as hers. Without this save, her
    // later sign-in would have nothing to restore.
    auto store = local_store::UserStore::open(*context_);
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE(focus_store::save_focus_guard_settings(*store, focus_store::program_focus_files(folder_), adas));

    const records::FocusGuardSettings defaults;
    sign_in_as("grace");
    EXPECT_EQ(guard_->read_focus_guard_settings().defaultSessionMinutes, defaults.defaultSessionMinutes)
        << "Grace works under Ada's settings";
    // The guard is idle, so its shown length follows the new settings, and the windows must be
    // told of that too.
    EXPECT_EQ(focus_states().back()["durationMinutes"], defaults.defaultSessionMinutes);
    ASSERT_TRUE(backend_auth::clear_backend_session(*backend_));
    EXPECT_EQ(guard_->read_focus_guard_settings().cooldownMinutes, defaults.cooldownMinutes)
        << "the signed-out device works under the last user's settings";
    // Since the guard went back to defaults in between, 50 and 3 can come just from what was saved
    // for Ada.
    sign_in_as("ada");
    EXPECT_EQ(guard_->read_focus_guard_settings().defaultSessionMinutes, 50u);
    EXPECT_EQ(guard_->read_focus_guard_settings().cooldownMinutes, 3u);
}

}  // namespace
