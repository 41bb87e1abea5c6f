/*
 * Pins the JSON form of the automation, automation run and notification records. For each it
 * checks which fields may be missing, the exact message for a value that does not fit, the written
 * text with its key order, and that a fully filled record survives writing and reading. The
 * reading and round-trip helpers come from the shared test support.
 */
#include "records/automation.hpp"

#include "record_test_support.hpp"
#include "records/notification.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(AutomationRecordTest, DefaultsAndRawValues)
{
    // A record can also be read from an array by position; the single element fills id and the
    // rest take their defaults.
    const auto automation = read_ok<Automation>(R"(["a1"])");
    EXPECT_EQ(automation, Automation{.id = "a1"});
    // The comparison above uses the struct's own defaults on both sides, so a changed default
    // would slip through it; these lines fix the values themselves.
    EXPECT_TRUE(automation.enabled);
    EXPECT_EQ(automation.status, "active");
    EXPECT_TRUE(automation.baseContext.is_null());
    EXPECT_FALSE(automation.lastRun);
    // Trigger and delivery keep whatever JSON they are given, here an object and a string. An
    // explicit null for lastRun reads the same as leaving it out.
    const auto raw = read_ok<Automation>(
        R"({"id": "a", "trigger": {"cron": "x"}, "delivery": "inbox", "baseContext": null, "lastRun": null})");
    EXPECT_EQ(raw.trigger, (json::Value{{"cron", "x"}}));
    EXPECT_EQ(raw.delivery, "inbox");
    EXPECT_FALSE(raw.lastRun);
    // A default applies to a missing field, not to a null one, so enabled refuses null. A whole
    // number written as 3.0 is still no integer, and an empty array lacks even the id.
    expect_errors<Automation>({
        {R"({"id": "a", "enabled": null})", "invalid type: null, expected a boolean"},
        {R"({"id": "a", "runCount": 3.0})", "invalid type: floating point `3.0`, expected i64"},
        {"[]", "invalid length 0, expected struct Automation with 12 elements"},
    });
}

TEST(AutomationRecordTest, WriterRulesAndRoundTrip)
{
    // Empty fields are not treated alike: baseContext and lastRun are left out, while trigger and
    // delivery are written as null.
    EXPECT_EQ(
        json::write_text(Automation{.id = "a"}),
        R"({"id":"a","title":"","instruction":"","trigger":null,"delivery":null,"enabled":true,"status":"active",)"
        R"("runCount":0,"createdAt":0,"updatedAt":0})");
    // Each of the twelve fields differs from its default, so one lost in writing or reading shows
    // up. The empty array in lastRun must come back as a present value, not as an absent one.
    expect_round_trip(Automation{.id = "a",
                                 .title = "t",
                                 .instruction = "i",
                                 .baseContext = json::Value{{"k", 1}},
                                 .trigger = "daily",
                                 .delivery = 3,
                                 .enabled = false,
                                 .status = "paused",
                                 .lastRun = json::Value::array(),
                                 .runCount = 4,
                                 .createdAt = 1,
                                 .updatedAt = 2});
}

TEST(AutomationRunRecordTest, ReadsWritesAndRoundTrips)
{
    // Only id is required; the other fields fall back to their defaults.
    EXPECT_EQ(read_ok<AutomationRun>(R"({"id": "r"})"), AutomationRun{.id = "r"});
    EXPECT_EQ(read_error<AutomationRun>(R"({"id": "r", "title": null})"), "invalid type: null, expected a string");
    // An absent notificationId is omitted, but empty segments are written as null.
    EXPECT_EQ(
        json::write_text(AutomationRun{.id = "r"}),
        R"({"id":"r","automationId":"","title":"","outcome":"","trigger":"","ranAt":0,"durationMs":0,"summary":"",)"
        R"("segments":null,"createdAt":0,"updatedAt":0})");
    expect_round_trip(AutomationRun{.id = "r",
                                    .automationId = "a",
                                    .title = "t",
                                    .outcome = "ok",
                                    .trigger = "manual",
                                    .ranAt = 5,
                                    .durationMs = 6,
                                    .summary = "s",
                                    .notificationId = "n",
                                    .segments = json::Value::array({json::Value{{"kind", "text"}}}),
                                    .createdAt = 1,
                                    .updatedAt = 2});
}

TEST(NotificationRecordTest, ReadsWritesAndRoundTrips)
{
    // The extra "collection" key is unknown to the record and is skipped without an error.
    EXPECT_EQ(read_ok<Notification>(
                  R"({"id": "n", "kind": "k", "title": "t", "createdAt": 1, "updatedAt": 2, "collection": "x"})"),
              (Notification{.id = "n", .kind = "k", .title = "t", .createdAt = 1, .updatedAt = 2}));
    // The second case shows that a source, once given, must be complete: the missing id is that of
    // the nested object, since the notification has its own. Kind has no default, so leaving it
    // out is an error.
    expect_errors<Notification>({
        {R"({"id": "n", "kind": "k", "title": "t", "createdAt": 1, "updatedAt": 2, "read": null})",
         "invalid type: null, expected a boolean"},
        {R"({"id": "n", "kind": "k", "title": "t", "createdAt": 1, "updatedAt": 2, "source": {"kind": "task"}})",
         "missing field `id`"},
        {R"({"id": "n", "title": "t"})", "missing field `kind`"},
    });
    // An absent source is omitted, whereas the empty body and the false read flag are written out.
    EXPECT_EQ(json::write_text(Notification{.id = "n", .kind = "k", .title = "t"}),
              R"({"id":"n","kind":"k","title":"t","body":"","read":false,"createdAt":0,"updatedAt":0})");
    // All eight fields are set away from their defaults, including the optional source that the
    // text above leaves out.
    expect_round_trip(Notification{.id = "n",
                                   .kind = "k",
                                   .title = "t",
                                   .body = "b",
                                   .source = NotificationSource{"task", "t1"},
                                   .read = true,
                                   .createdAt = 1,
                                   .updatedAt = 2});
}

}  // namespace
}  // namespace records
