#pragma once
// Undoing a run: its journal replayed newest first, each item put back where it
// was. Every path is checked against the folder as it is granted now, so a
// folder granted again elsewhere under the same alias, or a path that leads
// through a link, is never touched; files the run created are set aside in the
// staging folder rather than deleted, and nothing is ever overwritten.
#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

#include "records/shell.hpp"

namespace shell_manifests {

// The failures in the order they arose, newest entry first; empty when
// everything was put back.
std::vector<records::UndoFailure> undo_journal(const std::filesystem::path& root,
                                               std::span<const records::JournalEntry> entries);

// Whether every path of the journal lies in the folder as granted now: not so
// for a run of a folder since granted again elsewhere under the same alias.
bool journal_lies_within(const std::filesystem::path& root, std::span<const records::JournalEntry> entries);

// Held by an undo from its lookup to its audit line, so that two undos of one
// run cannot both replay its journal.
std::mutex& undo_turn();

}  // namespace shell_manifests
