/*
 * Pins down how deck, card and flashcard folder records are read from JSON, written back and
 * refused. A record may arrive as an object with named keys or as an array in field order, so the
 * member order of the structs is part of what is tested. Accepted text is compared with a record
 * built in place, refused text with the exact message, and filled records go through a round trip.
 * The tests share no state and can run in any order.
 */
#include "records/flashcard.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(DeckRecordTest, OnlyTheIdIsRequired)
{
    // The members left out keep their initialisers, so equality also proves that reading fills
    // absent keys with the defaults of a Deck built in code.
    const Deck expected{.id = "d"};
    EXPECT_EQ(read_ok<Deck>(R"({"id": "d"})"), expected);
    EXPECT_EQ(read_ok<Deck>(R"(["d"])"), expected);
    EXPECT_EQ(expected.accent, "sage");
    // Four elements cover id, name, description and icon. The array ends just before accent, so
    // the default has to fill it.
    EXPECT_EQ(read_ok<Deck>(R"(["d", "n", "", null])").accent, "sage");
    EXPECT_EQ(read_ok<Deck>(R"({"id": "d", "icon": null, "config": null})"), expected);
    // Null is accepted for optional members such as icon but not for accent, which may be absent
    // yet must be a string when present. The last row has eleven elements for ten fields.
    expect_errors<Deck>({
        {R"({"id": "d", "accent": null})", "invalid type: null, expected a string"},
        {R"({"id": "d", "createdAt": 1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"id": "d", "createdAt": "1"})", R"(invalid type: string "1", expected i64)"},
        {R"({"id": "d", "config": 1})", "invalid type: integer `1`, expected struct DeckConfig"},
        {"[]", "invalid length 0, expected struct Deck with 10 elements"},
        {R"(["d", "", "", null, "sage", null, null, null, 0, 0, 1])",
         "invalid length 11, expected fewer elements in array"},
    });
    // Nearly every value differs from its default and from its neighbours, so a dropped key or two
    // swapped timestamps would break equality.
    expect_round_trip(
        Deck{.id = "d",
             .name = "n",
             .description = "x",
             .icon = "i",
             .accent = "rose",
             .folderId = "f",
             .config = DeckConfig{.newPerDay = 5, .learningStepsMinutes = std::vector<std::int64_t>{1, 10}},
             .archivedAt = 3,
             .createdAt = 1,
             .updatedAt = 2});
}

TEST(CardRecordTest, DefaultsInBothForms)
{
    const Card expected{.id = "c1"};
    EXPECT_EQ(read_ok<Card>(R"({"id": "c1"})"), expected);
    EXPECT_EQ(read_ok<Card>(R"(["c1"])"), expected);
    EXPECT_EQ(expected.state, "new");
    EXPECT_EQ(expected.ease, 2.5);
    EXPECT_EQ(read_ok<Card>(R"(["c1", "d", "f"])"), (Card{.id = "c1", .deckId = "d", .front = "f"}));
    // An integer is accepted for a floating point field, while the reverse, 1.5 for reps, is
    // refused below.
    EXPECT_EQ(read_ok<Card>(R"({"id": "c1", "ease": 2})").ease, 2.0);
    EXPECT_EQ(read_ok<Card>(R"({"id": "c1", "extra": []})").extra, CardExtra{});
    // Both forms may be mixed within one list: the array element puts 5 in ts and "again" in
    // grade.
    EXPECT_EQ(read_ok<Card>(R"({"id": "c1", "history": [{"grade": "good"}, [5, "again"]]})").history,
              (std::vector<ReviewLog>{{.grade = "good"}, {.ts = 5, .grade = "again"}}));
    EXPECT_EQ(read_ok<ReviewLog>(R"({"ivl": 3})").ivl, 3.0);
    EXPECT_EQ(read_ok<DeckConfig>(R"({"newPerDay": null})"), DeckConfig{});
    expect_errors<Card>({
        {"{}", "missing field `id`"},
        {"[]", "invalid length 0, expected struct Card with 15 elements"},
        {R"({"id": "c1", "reps": 1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"id": "c1", "state": null})", "invalid type: null, expected a string"},
        {R"({"id": "c1", "extra": "x"})", R"(invalid type: string "x", expected struct CardExtra)"},
        {R"({"id": "c1", "history": null})", "invalid type: null, expected a sequence"},
        {R"({"id": "c1", "history": [1]})", "invalid type: integer `1`, expected struct ReviewLog"},
        {R"(["c1", "", "", "", null, "new", null, 0, 2.5, 0, 0, null, [], 0, 0, 16])",
         "invalid length 16, expected fewer elements in array"},
    });
    EXPECT_EQ(read_error<CardExtra>(R"({"tags": null})"), "invalid type: null, expected a sequence");
    // Null is fine for newPerDay in first place, so the error comes from inside the list in second
    // place.
    EXPECT_EQ(read_error<DeckConfig>("[null, [1.5]]"), "invalid type: floating point `1.5`, expected i64");
}

TEST(CardRecordTest, EmptyListsAreLeftOut)
{
    // The empty history is missing from the text, and the empty tags leave extra as {}.
    EXPECT_EQ(json::write_text(Card{.id = "c", .extra = CardExtra{}}),
              R"({"id":"c","deckId":"","front":"","back":"","extra":{},"state":"new","intervalDays":0.0,"ease":2.5,)"
              R"("reps":0,"lapses":0,"createdAt":0,"updatedAt":0})");
    // This list is optional, so set but empty differs from unset and has to be written as [].
    EXPECT_EQ(json::write_text(DeckConfig{.learningStepsMinutes = std::vector<std::int64_t>{}}),
              R"({"learningStepsMinutes":[]})");
}

TEST(CardRecordTest, EveryFieldSurvivesARoundTrip)
{
    // The lists hold an element each because empty ones are left out of the text and would prove
    // nothing here.
    expect_round_trip(
        Card{.id = "c",
             .deckId = "d",
             .front = "f",
             .back = "b",
             .extra = CardExtra{.pronunciation = "p", .example = "e", .hint = "h", .type = "t", .tags = {"x"}},
             .state = "review",
             .dueDate = 9,
             .intervalDays = 1.5,
             .ease = 2.3,
             .reps = 4,
             .lapses = 1,
             .lastReviewedAt = 8,
             .history = {{.ts = 1, .grade = "good", .state = "s", .ms = 300, .ivl = 0.5}},
             .createdAt = 1,
             .updatedAt = 2});
}

TEST(FlashcardFolderRecordTest, ReadsAndRoundTrips)
{
    EXPECT_EQ(read_ok<FlashcardFolder>(R"({"id": "f1", "parentId": null})"), FlashcardFolder{.id = "f1"});
    EXPECT_EQ(read_error<FlashcardFolder>(R"({"id": "f1", "name": null})"), "invalid type: null, expected a string");
    EXPECT_EQ(read_error<FlashcardFolder>("[]"), "invalid length 0, expected struct FlashcardFolder with 7 elements");
    expect_round_trip(FlashcardFolder{
        .id = "f", .name = "n", .parentId = "p", .color = "c", .icon = "i", .createdAt = 1, .updatedAt = 2});
}

}  // namespace
}  // namespace records
