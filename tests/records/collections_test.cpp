/*
 * Pins at compile time which of four types count as synced records, and at run time the exact
 * collection names, whose casing is mixed: `note_folders` stands beside `taskOverlays`.
 */
#include "records/collections.hpp"
#include "records/finance.hpp"

#include <gtest/gtest.h>

namespace records {
namespace {

static_assert(SyncedRecord<Task>);
static_assert(SyncedRecord<Conversation>);
static_assert(!SyncedRecord<FinanceData>);
static_assert(!SyncedRecord<ReviewLog>);

TEST(CollectionsTest, NamesKeepTheirMixedCase)
{
    EXPECT_EQ(collection_name<Task>, "tasks");
    EXPECT_EQ(collection_name<TaskOverlay>, "taskOverlays");
    EXPECT_EQ(collection_name<NoteFolder>, "note_folders");
    EXPECT_EQ(collection_name<Card>, "flashcardCards");
    EXPECT_EQ(collection_name<AutomationRun>, "automationRuns");
}

}  // namespace
}  // namespace records
