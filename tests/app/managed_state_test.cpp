#include "app/managed_state_setup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "backend_auth/backend.hpp"
#include "sync_collection/list_delta.hpp"
#include "json/value.hpp"

namespace {

// What the page was given is remembered for the user it was given to: once another
// user signs in, a list answers whole whatever version the page offers.
TEST(ManagedState, AChangeOfUserForgetsTheListAnswersGivenToThePage)
{
    command::ManagedState state;
    app::register_managed_state(state);
    auto given = state.find<sync_collection::GivenAnswers>();
    ASSERT_TRUE(given);
    const json::Text records{R"([{"id":"a","title":"one"},{"id":"b","title":"two"}])"};
    const auto sent_as_what_changed = [](const json::Text& reply) {
        return json::Value::parse(reply.text).contains("since");
    };
    ASSERT_FALSE(sent_as_what_changed(given->reply("tasks", "first", "", records)));
    EXPECT_TRUE(sent_as_what_changed(given->reply("tasks", "second", "first", records)))
        << "the same user's page is sent what changed";

    state.find<backend_auth::Backend>()->user_caches().clear_all();
    EXPECT_FALSE(sent_as_what_changed(given->reply("tasks", "third", "second", records)));
}

}  // namespace
