/*
 * Checks the two gates that guard settings pass through. The JSON reader refuses values of the
 * wrong type or shape and fills absent fields with defaults; clamping then brings well-typed
 * numbers into range and normalises the four lists. A value such as a poll interval of 0 is
 * therefore read without complaint and corrected afterwards, whereas -1 does not get past the
 * reader.
 */
#include <gtest/gtest.h>

#include "focus_guard/settings.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace {

using focus_guard::clamp_focus_guard_settings;
using focus_guard::normalize_focus_list;
using records::FocusGuardSettings;

TEST(FocusGuardSettingsTest, DefaultsAreWrittenExactlyAndAnEmptyObjectReadsAsThem)
{
    // The text fixes names, order and number format together. The order matters beyond looks,
    // since settings may also be read from an array, where the position decides the field.
    EXPECT_EQ(json::write_text(FocusGuardSettings{}),
              R"({"enabled":true,"interventionMode":"medium","pollIntervalSeconds":2,"scoreThreshold":6.0,)"
              R"("previewThreshold":3.5,"cooldownMinutes":8,"maxNudgesPerSession":4,"defaultSessionMinutes":90,)"
              R"("nudgeStyle":"chat","allowProcesses":[],"allowHosts":[],"blockProcesses":[],"blockHosts":[]})");
    EXPECT_EQ(json::read_text<FocusGuardSettings>("{}"), FocusGuardSettings{});
    // The defaults lie within all bounds, so clamping must hand them back unchanged.
    EXPECT_EQ(clamp_focus_guard_settings(FocusGuardSettings{}), FocusGuardSettings{});
}

TEST(FocusGuardSettingsTest, ValuesOutOfRangeAreRefusedByTheReaderNotClamped)
{
    // Besides wrong number kinds, 5000000000 is refused as too large for 32 bits. A null does not
    // stand for a default, names of modes are case-sensitive, a mode object may hold one key, and
    // a repeated key is an error even though both values are valid. The array has 14 elements for
    // 13 fields.
    for (const char* text :
         {R"({"pollIntervalSeconds":-1})", R"({"pollIntervalSeconds":2.5})", R"({"maxNudgesPerSession":5000000000})",
          R"({"enabled":null})", R"({"interventionMode":"Hard"})", R"({"nudgeStyle":{"card":null,"chat":null}})",
          R"({"enabled":true,"enabled":false})", R"({"blockHosts":["a",1]})",
          "[true,\"medium\",2,6.0,3.5,8,4,90,\"chat\",[],[],[],[],1]"}) {
        EXPECT_FALSE(json::read_text<FocusGuardSettings>(text).has_value()) << text;
    }
    // Three things are tolerated: a mode written as an object with one null member, a whole number
    // for a floating-point field, and an unknown key.
    auto hard =
        json::read_text<FocusGuardSettings>(R"({"interventionMode":{"hard":null},"scoreThreshold":7,"theme":1})");
    ASSERT_TRUE(hard.has_value()) << hard.error();
    EXPECT_EQ(hard->interventionMode, records::InterventionMode::hard);
    EXPECT_EQ(hard->scoreThreshold, 7.0);
    // A short array fills fields from the front and leaves the rest at their defaults.
    auto array = json::read_text<FocusGuardSettings>("[false]");
    ASSERT_TRUE(array.has_value());
    EXPECT_FALSE(array->enabled);
}

TEST(FocusGuardSettingsTest, ClampingAppliesEveryBound)
{
    // The preview threshold is held between 0.5 and the score threshold less 0.5, so the score
    // must be clamped first. With 1.0 and 3.0 given, the score rises to 3.0 and the preview falls
    // to 2.5; working from the raw 1.0 would have given 0.5. For the same reason a threshold of
    // 2.0 also moves the default preview from 3.5 to 2.5.
    struct Case {
        const char* name;
        FocusGuardSettings given;
        FocusGuardSettings expected;
    };
    // Starts from the defaults, so a row names just the fields it is about. Whole settings are
    // compared, which also catches a clamp that touches another field.
    auto with = [](auto change) {
        FocusGuardSettings settings;
        change(settings);
        return settings;
    };
    // clang-format off
    std::vector<Case> cases{
        {"poll 0", with([](auto& s) { s.pollIntervalSeconds = 0; }), with([](auto& s) { s.pollIntervalSeconds = 1; })},
        {"poll 11", with([](auto& s) { s.pollIntervalSeconds = 11; }), with([](auto& s) { s.pollIntervalSeconds = 10; })},
        {"cooldown 0", with([](auto& s) { s.cooldownMinutes = 0; }), with([](auto& s) { s.cooldownMinutes = 1; })},
        {"cooldown 61", with([](auto& s) { s.cooldownMinutes = 61; }), with([](auto& s) { s.cooldownMinutes = 60; })},
        {"nudges 0", with([](auto& s) { s.maxNudgesPerSession = 0; }), with([](auto& s) { s.maxNudgesPerSession = 1; })},
        {"nudges 13", with([](auto& s) { s.maxNudgesPerSession = 13; }), with([](auto& s) { s.maxNudgesPerSession = 12; })},
        {"session 0", with([](auto& s) { s.defaultSessionMinutes = 0; }), with([](auto& s) { s.defaultSessionMinutes = 15; })},
        {"session 14", with([](auto& s) { s.defaultSessionMinutes = 14; }), with([](auto& s) { s.defaultSessionMinutes = 15; })},
        {"session 15", with([](auto& s) { s.defaultSessionMinutes = 15; }), with([](auto& s) { s.defaultSessionMinutes = 15; })},
        {"session 241", with([](auto& s) { s.defaultSessionMinutes = 241; }), with([](auto& s) { s.defaultSessionMinutes = 240; })},
        {"threshold 2", with([](auto& s) { s.scoreThreshold = 2.0; }), with([](auto& s) { s.scoreThreshold = 3.0; s.previewThreshold = 2.5; })},
        {"threshold 20", with([](auto& s) { s.scoreThreshold = 20; }), with([](auto& s) { s.scoreThreshold = 12.0; })},
        {"preview 7", with([](auto& s) { s.previewThreshold = 7.0; }), with([](auto& s) { s.previewThreshold = 5.5; })},
        {"preview 0.1", with([](auto& s) { s.previewThreshold = 0.1; }), with([](auto& s) { s.previewThreshold = 0.5; })},
        {"both low", with([](auto& s) { s.scoreThreshold = 1.0; s.previewThreshold = 3.0; }),
                     with([](auto& s) { s.scoreThreshold = 3.0; s.previewThreshold = 2.5; })},
    };
    // clang-format on
    for (const Case& c : cases) {
        FocusGuardSettings clamped = clamp_focus_guard_settings(c.given);
        EXPECT_EQ(clamped, c.expected) << c.name;
        // Clamping twice must equal clamping once, so settings that pass through here again do not
        // drift.
        EXPECT_EQ(clamp_focus_guard_settings(clamped), clamped) << c.name;
    }
}

TEST(FocusGuardSettingsTest, ListsAreTrimmedLowerCasedInAsciiSortedAndFreeOfRepeats)
{
    // Lower-casing comes before repeats are removed, or the two spellings of "notes.exe" would
    // both survive.
    EXPECT_EQ(normalize_focus_list({" Notes.EXE ", "notes.exe", "", "  ", "Editor.exe"}),
              (std::vector<std::string>{"editor.exe", "notes.exe"}));
    EXPECT_EQ(normalize_focus_list({"\u00dcBERSICHT.EXE", "\u00a0www.Example.com\u2028", "example.com"}),
              (std::vector<std::string>{"example.com", "www.example.com", "\u00dcbersicht.exe"}));

    FocusGuardSettings settings;
    settings.pollIntervalSeconds = 0;
    settings.blockProcesses = {"Game.EXE", " "};
    FocusGuardSettings clamped = clamp_focus_guard_settings(settings);
    EXPECT_EQ(clamped.pollIntervalSeconds, 1u);
    EXPECT_EQ(clamped.blockProcesses, std::vector<std::string>{"game.exe"});
}

}  // namespace
