#pragma once
// The synced collection that holds each collection record, by record type, so
// that generic store and sync code instantiated over a record type takes the
// collection's name from one place: `collection_name<Task>` is "tasks".
//
// Every record listed has a text `id` and an `updatedAt` in epoch milliseconds.
// The finance document is synced whole as the object "root" of "finance" and
// has neither, so it is not listed.
#include <concepts>
#include <cstdint>
#include <string_view>

#include "records/automation.hpp"
#include "records/category.hpp"
#include "records/conversation.hpp"
#include "records/flashcard.hpp"
#include "records/folder.hpp"
#include "records/habit.hpp"
#include "records/note.hpp"
#include "records/notification.hpp"
#include "records/task.hpp"
#include "records/zone.hpp"

namespace records {

// Empty for every type that is not a collection record.
template <class Record>
inline constexpr std::string_view collection_name{};

template <>
inline constexpr std::string_view collection_name<Task> = "tasks";
template <>
inline constexpr std::string_view collection_name<TaskOverlay> = "taskOverlays";
template <>
inline constexpr std::string_view collection_name<Category> = "categories";
template <>
inline constexpr std::string_view collection_name<Zone> = "zones";
template <>
inline constexpr std::string_view collection_name<Note> = "notes";
template <>
inline constexpr std::string_view collection_name<NoteFolder> = "note_folders";
template <>
inline constexpr std::string_view collection_name<NoteFile> = "noteFiles";
template <>
inline constexpr std::string_view collection_name<Folder> = "folders";
template <>
inline constexpr std::string_view collection_name<FolderDate> = "folderDates";
template <>
inline constexpr std::string_view collection_name<FolderItem> = "folderItems";
template <>
inline constexpr std::string_view collection_name<FolderLink> = "folderLinks";
template <>
inline constexpr std::string_view collection_name<FolderExpense> = "folderExpenses";
template <>
inline constexpr std::string_view collection_name<Habit> = "habits";
template <>
inline constexpr std::string_view collection_name<Deck> = "flashcardDecks";
template <>
inline constexpr std::string_view collection_name<Card> = "flashcardCards";
template <>
inline constexpr std::string_view collection_name<FlashcardFolder> = "flashcardFolders";
template <>
inline constexpr std::string_view collection_name<Notification> = "notifications";
template <>
inline constexpr std::string_view collection_name<Automation> = "automations";
template <>
inline constexpr std::string_view collection_name<AutomationRun> = "automationRuns";
template <>
inline constexpr std::string_view collection_name<Conversation> = "conversations";

template <class Record>
concept SyncedRecord = !collection_name<Record>.empty() && requires(const Record& record)
{
    {
        record.id
        } -> std::convertible_to<std::string_view>;
    {
        record.updatedAt
        } -> std::convertible_to<std::int64_t>;
};

}  // namespace records
