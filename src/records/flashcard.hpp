/*
 * Plain value records for flashcard data, each pairing its members with a json_form table that
 * ties JSON key names to member pointers. Records refer to one another by string id: a card names
 * its deck, a deck may name a folder, and a folder may name a parent. Nothing here checks that the
 * named record exists. In decks, cards and folders only the id is listed as required; the other
 * keys are defaulted or optional. There is no scheduling logic here, so whoever changes a card
 * must keep its fields in step with one another.
 */
#pragma once
// Flashcard decks, cards with their review history, and deck folders.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

// Both settings are optional, so an unset limit stays distinct from an explicit 0, and an unset
// step list from an empty one.
struct DeckConfig {
    std::optional<std::int64_t> newPerDay{};
    std::optional<std::vector<std::int64_t>> learningStepsMinutes{};

    // The defaulted comparison picks up a new member by itself, but json_form does not: a member
    // left out of that table is compared yet never reaches the JSON.
    bool operator==(const DeckConfig&) const = default;

    static constexpr auto json_form =
        json::record<DeckConfig>("DeckConfig", json::optional("newPerDay", &DeckConfig::newPerDay),
                                 json::optional("learningStepsMinutes", &DeckConfig::learningStepsMinutes));
};

struct Deck {
    std::string id{};
    std::string name{};
    std::string description{};
    std::optional<std::string> icon{};
    std::string accent = "sage";
    std::optional<std::string> folderId{};
    // Absence has two levels: a deck with no config and a deck whose config has neither setting
    // filled compare unequal.
    std::optional<DeckConfig> config{};
    std::optional<std::int64_t> archivedAt{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const Deck&) const = default;

    // The key strings are written apart from the member names, so renaming a member leaves the
    // JSON format alone, while editing a string changes it.
    static constexpr auto json_form = json::record<Deck>(
        "Deck", json::required("id", &Deck::id), json::defaulted("name", &Deck::name),
        json::defaulted("description", &Deck::description), json::optional("icon", &Deck::icon),
        json::defaulted("accent", &Deck::accent), json::optional("folderId", &Deck::folderId),
        json::optional("config", &Deck::config), json::optional("archivedAt", &Deck::archivedAt),
        json::defaulted("createdAt", &Deck::createdAt), json::defaulted("updatedAt", &Deck::updatedAt));
};

struct CardExtra {
    std::optional<std::string> pronunciation{};
    std::optional<std::string> example{};
    std::optional<std::string> hint{};
    std::optional<std::string> type{};
    // A plain vector, not an optional one: omit_when_empty makes an empty list and a missing key
    // the same state.
    std::vector<std::string> tags{};

    bool operator==(const CardExtra&) const = default;

    static constexpr auto json_form = json::record<CardExtra>(
        "CardExtra", json::optional("pronunciation", &CardExtra::pronunciation),
        json::optional("example", &CardExtra::example), json::optional("hint", &CardExtra::hint),
        json::optional("type", &CardExtra::type), json::defaulted("tags", &CardExtra::tags).omit_when_empty());
};

// An entry has no id and is known only by its place in Card::history. Vector comparison follows
// order, so two cards with the same entries in another order are unequal.
struct ReviewLog {
    std::int64_t ts = 0;
    std::string grade{};
    std::optional<std::string> state{};
    std::optional<std::int64_t> ms{};
    std::optional<double> ivl{};

    bool operator==(const ReviewLog&) const = default;

    static constexpr auto json_form =
        json::record<ReviewLog>("ReviewLog", json::defaulted("ts", &ReviewLog::ts),
                                json::defaulted("grade", &ReviewLog::grade), json::optional("state", &ReviewLog::state),
                                json::optional("ms", &ReviewLog::ms), json::optional("ivl", &ReviewLog::ivl));
};

struct Card {
    std::string id{};
    std::string deckId{};
    std::string front{};
    std::string back{};
    std::optional<CardExtra> extra{};
    // Free text rather than an enum, so the type itself accepts any string here.
    std::string state = "new";
    std::optional<std::int64_t> dueDate{};
    // Fractional, so an interval shorter than a day fits: 0.25 stands for six hours. Equality on
    // this and on ease is exact, without a tolerance.
    double intervalDays = 0.0;
    double ease = 2.5;
    std::int64_t reps = 0;
    std::int64_t lapses = 0;
    std::optional<std::int64_t> lastReviewedAt{};
    std::vector<ReviewLog> history{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const Card&) const = default;

    static constexpr auto json_form = json::record<Card>(
        "Card", json::required("id", &Card::id), json::defaulted("deckId", &Card::deckId),
        json::defaulted("front", &Card::front), json::defaulted("back", &Card::back),
        json::optional("extra", &Card::extra), json::defaulted("state", &Card::state),
        json::optional("dueDate", &Card::dueDate), json::defaulted("intervalDays", &Card::intervalDays),
        json::defaulted("ease", &Card::ease), json::defaulted("reps", &Card::reps),
        json::defaulted("lapses", &Card::lapses), json::optional("lastReviewedAt", &Card::lastReviewedAt),
        json::defaulted("history", &Card::history).omit_when_empty(), json::defaulted("createdAt", &Card::createdAt),
        json::defaulted("updatedAt", &Card::updatedAt));
};

// The tree is held by parentId alone. A folder does not list its children, so finding them means
// searching the other folders for its id.
struct FlashcardFolder {
    std::string id{};
    std::string name{};
    std::optional<std::string> parentId{};
    std::optional<std::string> color{};
    std::optional<std::string> icon{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const FlashcardFolder&) const = default;

    static constexpr auto json_form = json::record<FlashcardFolder>(
        "FlashcardFolder", json::required("id", &FlashcardFolder::id), json::defaulted("name", &FlashcardFolder::name),
        json::optional("parentId", &FlashcardFolder::parentId), json::optional("color", &FlashcardFolder::color),
        json::optional("icon", &FlashcardFolder::icon), json::defaulted("createdAt", &FlashcardFolder::createdAt),
        json::defaulted("updatedAt", &FlashcardFolder::updatedAt));
};

}  // namespace records
