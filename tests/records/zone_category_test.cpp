/*
 * Checks how JSON text becomes zone and category records and how those records are written back.
 * Each record is read both from an object keyed by field name and from an array in field order,
 * and the result is compared whole with a record built by designated initializers. Bad input is
 * paired with the exact message it must give, so a changed wording fails here too. The round trips
 * then start from a filled record and go through text and back.
 */
#include "record_test_support.hpp"
#include "records/category.hpp"
#include "records/zone.hpp"

namespace records {
namespace {

using namespace records::testing;

// Optional fields may be left out of an object. An array takes its values by position, and since
// the two required timestamps come last, any shorter array fails.
TEST(ZoneRecordTest, ReadsWithDefaultsOnlyInTheObjectForm)
{
    EXPECT_EQ(read_ok<Zone>(R"({"id": "z", "label": "Work", "createdAt": 1, "updatedAt": 1})"),
              (Zone{.id = "z", .label = "Work", .createdAt = 1, .updatedAt = 1}));
    // The range is itself in array form with one element: position 0 gives `start`, and the absent
    // `end` takes its default.
    EXPECT_EQ(
        read_ok<Zone>(
            R"({"id": "z", "label": "L", "createdAt": 1, "updatedAt": 1, "daysOfWeek": [1, 3, 5], "dateRange": ["2024-01-01"]})"),
        (Zone{.id = "z",
              .label = "L",
              .daysOfWeek = {1, 3, 5},
              .dateRange = ZoneDateRange{.start = "2024-01-01"},
              .createdAt = 1,
              .updatedAt = 1}));
    // All twelve positions are filled here; the null at position 9 reads as no range.
    EXPECT_EQ(read_ok<Zone>(R"(["z", "L", "", "", false, false, "", "", [], null, 1, 2])").dateRange, std::nullopt);
    // An absent optional field takes its default, but an explicit null is a type error. In the
    // array cases the reported length is the position of the first required field that is absent:
    // three elements give 10, where `createdAt` belongs, and eleven give 11, for `updatedAt`.
    expect_errors<Zone>({
        {R"({"id": "z", "createdAt": 1})", "missing field `label`"},
        {R"({"id": "z", "label": "L", "createdAt": 1, "updatedAt": 1, "allDay": null})",
         "invalid type: null, expected a boolean"},
        {R"({"id": "z", "label": "L", "createdAt": 1, "updatedAt": 1, "allDay": 1})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"id": "z", "label": "L", "createdAt": 1, "updatedAt": 1, "daysOfWeek": [1, null]})",
         "invalid type: null, expected i64"},
        {R"({"id": "z", "label": "L", "createdAt": 1, "updatedAt": 1, "dateRange": {"end": "x"}})",
         "missing field `start`"},
        {R"({"id": "z", "label": "L", "createdAt": 1, "updatedAt": 1, "dateRange": "x"})",
         R"(invalid type: string "x", expected struct ZoneDateRange)"},
        {R"(["z", "L", "k"])", "invalid length 10, expected struct Zone with 12 elements"},
        {R"(["z", "L", "", "", false, false, "", "", [], null, 1])",
         "invalid length 11, expected struct Zone with 12 elements"},
    });
    // `start` is required and sits at position 0, hence length 0.
    EXPECT_EQ(read_error<ZoneDateRange>("[]"), "invalid length 0, expected struct ZoneDateRange with 2 elements");
}

TEST(ZoneRecordTest, EveryFieldSurvivesARoundTrip)
{
    // Days -1 and 9 must come back unchanged, as the record does not limit them to a week.
    expect_round_trip(Zone{.id = "z",
                           .label = "L",
                           .kind = "focus",
                           .color = "c",
                           .blocksAutoPlacement = true,
                           .allDay = true,
                           .startTime = "09:00",
                           .endTime = "17:00",
                           .daysOfWeek = {-1, 9},
                           .dateRange = ZoneDateRange{"a", "b"},
                           .createdAt = 1,
                           .updatedAt = 2});
}

TEST(CategoryRecordTest, ReadsWritesAndRoundTrips)
{
    // The three fields left out of this object are checked for their defaults below.
    const auto category =
        read_ok<Category>(R"({"id": "c", "name": "N", "color": "#fff", "icon": "i", "createdAt": 1, "updatedAt": 2})");
    EXPECT_EQ(category,
              (Category{.id = "c", .name = "N", .color = "#fff", .icon = "i", .createdAt = 1, .updatedAt = 2}));
    EXPECT_FALSE(category.mandatory);
    EXPECT_EQ(category.escalateEveryMinutes, 30);
    EXPECT_EQ(category.style, "nudge");
    // A negative interval is kept as given, neither refused nor raised to the default of 30.
    EXPECT_EQ(
        read_ok<Category>(
            R"({"id": "c", "name": "N", "color": "", "icon": "", "createdAt": 1, "updatedAt": 2, "escalateEveryMinutes": -5})")
            .escalateEveryMinutes,
        -5);
    // Same counting as for zones: five elements reach past `mandatory`, two defaults follow, and
    // position 7 is the required `createdAt`.
    expect_errors<Category>({
        {R"({"id": "c", "name": "N", "color": "", "icon": "", "createdAt": 1, "updatedAt": 2, "style": null})",
         "invalid type: null, expected a string"},
        {R"(["c", "N", "", "", false])", "invalid length 7, expected struct Category with 9 elements"},
        {R"(["c", "N", "", "", false, 30, "nudge", 1])", "invalid length 8, expected struct Category with 9 elements"},
    });
    // Defaults are written out too, and the key order is part of the expected text.
    EXPECT_EQ(
        json::write_text(category),
        R"({"id":"c","name":"N","color":"#fff","icon":"i","mandatory":false,"escalateEveryMinutes":30,"style":"nudge","createdAt":1,"updatedAt":2})");
    // Zero must stay zero and not turn into the default 30.
    expect_round_trip(Category{.id = "c",
                               .name = "N",
                               .color = "r",
                               .icon = "i",
                               .mandatory = true,
                               .escalateEveryMinutes = 0,
                               .style = "alarm",
                               .createdAt = 1,
                               .updatedAt = 2});
}

}  // namespace
}  // namespace records
