/*
 * Stores a record type whose JSON shape is declared on the struct itself and reads it back through
 * its policy. A put turns the struct into text, the raw read shows that exact text, and the typed
 * read parses it into an equal struct. A second row, written as raw text, does not fit the record,
 * so the bulk load and the single read can be compared on the same bad row.
 */
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "store_fixture.hpp"
#include "json/form.hpp"

namespace {

using namespace local_store;
using store_test::StoreTest;

struct Habit {
    std::string id;
    std::string name;
    std::int64_t updatedAt = 0;
    bool operator==(const Habit&) const = default;

    static constexpr auto json_form =
        json::record<Habit>("Habit", json::required("id", &Habit::id), json::required("name", &Habit::name),
                            json::defaulted("updatedAt", &Habit::updatedAt));
};

struct HabitPolicy : DeclaredRecordPolicy<Habit> {
    static constexpr std::string_view collection = "habits";
    static std::string_view id(const Habit& habit) { return habit.id; }
    static std::int64_t updated_at(const Habit& habit) { return habit.updatedAt; }
};
static_assert(CollectionPolicy<HabitPolicy>);

class DeclaredRecordPolicyTest : public StoreTest { };

TEST_F(DeclaredRecordPolicyTest, DeclaredRecordsRoundTripThroughTheStore)
{
    Habit habit{"h1", "Stretch \"daily\"", 12};
    ASSERT_TRUE(put_object<HabitPolicy>(store(), HabitPolicy::collection, HabitPolicy::id(habit), habit));
    EXPECT_EQ(**get_object_text(store(), "habits", "h1"), R"({"id":"h1","name":"Stretch \"daily\"","updatedAt":12})");
    EXPECT_EQ(**get_object<HabitPolicy>(store(), "habits", "h1"), habit);

    // The text writer does not check the record's shape, so this row is stored without its
    // required name. The bulk load leaves it out and still succeeds, while the single read returns
    // the error.
    ASSERT_TRUE(put_object_text(store(), "habits", "h2", R"({"id":"h2"})"));
    // Capture has to start before the load, which prints its count of skipped rows as it runs.
    testing::internal::CaptureStderr();
    auto habits = load_collection<HabitPolicy>(store(), "habits");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1 unreadable local row(s) in habits"), std::string::npos);
    ASSERT_TRUE(habits);
    EXPECT_EQ(*habits, std::vector<Habit>{habit});
    auto missing = get_object<HabitPolicy>(store(), "habits", "h2");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("missing field `name`"), std::string::npos) << missing.error();
}

}  // namespace
