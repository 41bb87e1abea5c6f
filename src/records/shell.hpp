/*
 * Defines the values that pass between the agent shell, its approval step, its audit log and the
 * terminal settings. A manifest lists the steps planned for a folder, a run result reports what
 * was executed, and a `RunRecord` keeps those steps together with a journal of file changes. A
 * later `UndoneRecord` points back to the run by id instead of altering it. Alternatives are
 * variants whose JSON form adds a tag that is not a member of the structs. Tags and enum words are
 * matched by position, so declaration order matters throughout.
 */
#pragma once
// Agent shell and agent terminal records: granted folders, manifests, run
// results, the audit log with its undo journal, and the terminal settings.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/form.hpp"

namespace records {

enum class ApprovalOutcome { ran_read, approved, ran_armed, declined, rejected };
// An enum cannot carry a static `json_form` member, so its form is a free function taking a
// `std::type_identity`. Argument-dependent lookup finds it through the enum's namespace, so it has
// to stay in `records`.
constexpr auto json_form(std::type_identity<ApprovalOutcome>)
{
    // The words are given in enumerator order and nothing else links them: the third word,
    // "ran_armed", belongs to the third enumerator. Insert a new enumerator and its word at the
    // same position.
    return json::enumeration<ApprovalOutcome>("ran_read", "approved", "ran_armed", "declined", "rejected");
}

// Ties an alias to a real path. Manifests and run records carry the alias alone, so an old record
// does not tell which path the alias stood for at the time.
struct GrantedRoot {
    std::string alias{};
    std::string path{};
    std::int64_t grantedAt = 0;

    bool operator==(const GrantedRoot&) const = default;

    static constexpr auto json_form = json::record<GrantedRoot>(
        "GrantedRoot", json::required("alias", &GrantedRoot::alias), json::required("path", &GrantedRoot::path),
        json::required("grantedAt", &GrantedRoot::grantedAt));
};

// Keeps two texts for a step, as given and after expansion, so that both can be shown or compared.
struct ShellManifestStep {
    std::string source{};
    std::string expanded{};

    bool operator==(const ShellManifestStep&) const = default;

    static constexpr auto json_form =
        json::record<ShellManifestStep>("ShellManifestStep", json::required("source", &ShellManifestStep::source),
                                        json::required("expanded", &ShellManifestStep::expanded));
};

struct PreparedManifest {
    std::string id{};
    std::string alias{};
    std::vector<ShellManifestStep> steps{};
    // Required in JSON because the initialiser is false: a manifest that lacks the key must not
    // pass for one that only reads.
    bool writes = false;

    bool operator==(const PreparedManifest&) const = default;

    static constexpr auto json_form = json::record<PreparedManifest>(
        "PreparedManifest", json::required("id", &PreparedManifest::id),
        json::required("alias", &PreparedManifest::alias), json::required("steps", &PreparedManifest::steps),
        json::required("writes", &PreparedManifest::writes));
};

struct RunDeviation {
    std::string command{};
    std::string reason{};

    bool operator==(const RunDeviation&) const = default;

    static constexpr auto json_form =
        json::record<RunDeviation>("RunDeviation", json::required("command", &RunDeviation::command),
                                   json::required("reason", &RunDeviation::reason));
};

struct RecordedStep {
    std::string command{};
    std::vector<std::string> lines{};
    // Required for the same reason as `writes` in the manifest: false is the weaker claim and must
    // be stated, not assumed.
    bool untrusted = false;

    bool operator==(const RecordedStep&) const = default;

    static constexpr auto json_form = json::record<RecordedStep>(
        "RecordedStep", json::required("command", &RecordedStep::command),
        json::required("lines", &RecordedStep::lines), json::required("untrusted", &RecordedStep::untrusted));
};

struct ShellRunResult {
    std::string runId{};
    bool completed = false;
    std::vector<RecordedStep> steps{};
    // Carries the command and the reason as a pair; the audit log's `RunRecord` keeps its
    // deviation as a single text instead.
    std::optional<RunDeviation> deviation{};
    bool canUndo = false;
    std::optional<std::string> auditError{};

    bool operator==(const ShellRunResult&) const = default;

    // The two optional keys are written as null instead of being dropped, so a reader always finds
    // them. A completed run with no steps and nothing to undo becomes
    // {"runId":"r1","completed":true,"steps":[],"deviation":null,"canUndo":false,"auditError":null}.
    static constexpr auto json_form = json::record<ShellRunResult>(
        "ShellRunResult", json::required("runId", &ShellRunResult::runId),
        json::required("completed", &ShellRunResult::completed), json::required("steps", &ShellRunResult::steps),
        json::optional("deviation", &ShellRunResult::deviation).null_when_absent(),
        json::required("canUndo", &ShellRunResult::canUndo),
        json::optional("auditError", &ShellRunResult::auditError).null_when_absent());
};

struct CreatedEntry {
    std::string path{};

    bool operator==(const CreatedEntry&) const = default;

    static constexpr auto json_form =
        json::variant_record<CreatedEntry>("JournalEntry::Created", json::required("path", &CreatedEntry::path));
};

// Holds both ends of the move, since reversing it needs the place the file came from as well as
// where it is now.
struct MovedEntry {
    std::string from{};
    std::string to{};

    bool operator==(const MovedEntry&) const = default;

    static constexpr auto json_form = json::variant_record<MovedEntry>(
        "JournalEntry::Moved", json::required("from", &MovedEntry::from), json::required("to", &MovedEntry::to));
};

// Pairs the path a file had with the path it was staged at; without `staged` there would be
// nothing to restore from.
struct TrashedEntry {
    std::string original{};
    std::string staged{};

    bool operator==(const TrashedEntry&) const = default;

    static constexpr auto json_form =
        json::variant_record<TrashedEntry>("JournalEntry::Trashed", json::required("original", &TrashedEntry::original),
                                           json::required("staged", &TrashedEntry::staged));
};

// Internally tagged by `kind`: "created", "moved" or "trashed".
using JournalEntry = std::variant<CreatedEntry, MovedEntry, TrashedEntry>;
// `JournalEntry` is only an alias for a `std::variant`, so the form cannot live inside it and is
// found through the namespace of the alternatives.
constexpr auto json_form(std::type_identity<JournalEntry>)
{
    // Tags pair with the variant's alternatives by index. A `MovedEntry` is index 1 and so takes
    // the second tag, giving {"kind":"moved","from":"a","to":"b"}. No alternative may gain a key
    // named `kind`, as it would clash with the tag.
    return json::internally_tagged<JournalEntry>("JournalEntry", "kind", json::alternative("created"),
                                                 json::alternative("moved"), json::alternative("trashed"));
}

// Wraps the list in an object, so a run that changed nothing still has {"entries":[]}. The vector
// keeps the order of the changes, which matters when they are reversed: a file created and then
// moved has to be moved back first.
struct Journal {
    std::vector<JournalEntry> entries{};

    bool operator==(const Journal&) const = default;

    static constexpr auto json_form = json::record<Journal>("Journal", json::required("entries", &Journal::entries));
};

struct UndoFailure {
    std::string path{};
    std::string reason{};

    bool operator==(const UndoFailure&) const = default;

    static constexpr auto json_form = json::record<UndoFailure>(
        "UndoFailure", json::required("path", &UndoFailure::path), json::required("reason", &UndoFailure::reason));
};

struct RunRecord {
    std::string id{};
    std::int64_t at = 0;
    std::string alias{};
    std::vector<RecordedStep> steps{};
    std::string outcome{};
    // Written as null when the run did not deviate, whereas an absent `userId` has no such marking
    // and may simply be missing.
    std::optional<std::string> deviation{};
    Journal journal{};
    std::optional<std::string> userId{};  // the run's owner (see audit_log.hpp); none on older lines

    bool operator==(const RunRecord&) const = default;

    static constexpr auto json_form = json::record<RunRecord>(
        "RunRecord", json::required("id", &RunRecord::id), json::required("at", &RunRecord::at),
        json::required("alias", &RunRecord::alias), json::required("steps", &RunRecord::steps),
        json::required("outcome", &RunRecord::outcome),
        json::optional("deviation", &RunRecord::deviation).element_required().null_when_absent(),
        json::required("journal", &RunRecord::journal), json::optional("userId", &RunRecord::userId));
};

struct UndoneRecord {
    // The key is spelled `run_id`, unlike the `runId` of `ShellRunResult`. The spelling is part of
    // the log format, so changing it would cut off lines already written.
    std::string run_id{};
    std::int64_t at = 0;
    // Required even when empty, so a line with an empty list states that no failure was recorded.
    std::vector<UndoFailure> failures{};
    std::optional<std::string> userId{};  // who undid the run; none on older lines

    bool operator==(const UndoneRecord&) const = default;

    static constexpr auto json_form = json::variant_record<UndoneRecord>(
        "AuditEvent::Undone", json::required("run_id", &UndoneRecord::run_id), json::required("at", &UndoneRecord::at),
        json::required("failures", &UndoneRecord::failures), json::optional("userId", &UndoneRecord::userId));
};

// One line of the shell audit log, internally tagged by `event`: "run" or "undone".
using AuditEvent = std::variant<RunRecord, UndoneRecord>;
constexpr auto json_form(std::type_identity<AuditEvent>)
{
    // The tag key is `event`, so neither record may have a member stored under that name. The
    // order of the two tags follows the variant: index 0 is "run", index 1 is "undone".
    return json::internally_tagged<AuditEvent>("AuditEvent", "event", json::alternative("run"),
                                               json::alternative("undone"));
}

// A default config is the most restrictive one: disabled, local backend, no Docker network and no
// allowed programs. The four keys are declared defaulted, so a partial object is accepted.
struct AgentTerminalConfig {
    bool enabled = false;
    std::string backend = "local";
    bool dockerNetwork = false;
    // Entries are compared byte for byte by the list helpers. Removing "git" from "git", "Git",
    // "git" takes out both exact matches and leaves "Git".
    std::vector<std::string> allowedPrograms{};

    bool operator==(const AgentTerminalConfig&) const = default;

    static constexpr auto json_form = json::record<AgentTerminalConfig>(
        "AgentTerminalConfig", json::defaulted("enabled", &AgentTerminalConfig::enabled),
        json::defaulted("backend", &AgentTerminalConfig::backend),
        json::defaulted("dockerNetwork", &AgentTerminalConfig::dockerNetwork),
        json::defaulted("allowedPrograms", &AgentTerminalConfig::allowedPrograms));
};

struct AgentTerminalStatus {
    bool enabled = false;
    // Starts empty, not as "local" like the config, so whoever builds a status has to fill it in.
    std::string backend{};
    std::vector<std::string> allowedPrograms{};
    // How commands are confined here: "landlock", "namespaces" or "none".
    std::string confinement{};

    bool operator==(const AgentTerminalStatus&) const = default;

    static constexpr auto json_form = json::record<AgentTerminalStatus>(
        "AgentTerminalStatus", json::required("enabled", &AgentTerminalStatus::enabled),
        json::required("backend", &AgentTerminalStatus::backend),
        json::required("allowedPrograms", &AgentTerminalStatus::allowedPrograms),
        json::required("confinement", &AgentTerminalStatus::confinement));
};

struct RanOutcome {
    // None and an empty string differ: the first is written as null, the second is a command that
    // printed nothing.
    std::optional<std::string> output{};
    bool refused = false;

    bool operator==(const RanOutcome&) const = default;

    static constexpr auto json_form = json::variant_record<RanOutcome>(
        "AgentCommandOutcome::Ran", json::optional("output", &RanOutcome::output).null_when_absent(),
        json::required("refused", &RanOutcome::refused));
};

// The alternative returned when a command waits for a decision instead of having run. `programs`
// is required but may be empty.
struct ApprovalRequest {
    std::string id{};
    std::string command{};
    std::string folder{};
    std::string reason{};
    std::string severity{};
    std::vector<std::string> programs{};
    // For a command: how it will be confined ("landlock", "namespaces" or
    // "none"), which the card states; absent for a file change.
    std::optional<std::string> confinement{};

    bool operator==(const ApprovalRequest&) const = default;

    static constexpr auto json_form = json::variant_record<ApprovalRequest>(
        "AgentCommandOutcome::Approval", json::required("id", &ApprovalRequest::id),
        json::required("command", &ApprovalRequest::command), json::required("folder", &ApprovalRequest::folder),
        json::required("reason", &ApprovalRequest::reason), json::required("severity", &ApprovalRequest::severity),
        json::required("programs", &ApprovalRequest::programs),
        json::optional("confinement", &ApprovalRequest::confinement));
};

// The reply of the agent file and terminal tools, tagged by `kind`: "ran" or "approval".
using AgentCommandOutcome = std::variant<RanOutcome, ApprovalRequest>;
constexpr auto json_form(std::type_identity<AgentCommandOutcome>)
{
    // A default-constructed outcome holds the first alternative, a `RanOutcome` with no output and
    // `refused` false, so set the variant explicitly before returning it.
    return json::internally_tagged<AgentCommandOutcome>("AgentCommandOutcome", "kind", json::alternative("ran"),
                                                        json::alternative("approval"));
}

struct TerminalRunOutput {
    std::string output{};
    // Optional because 0 is a real exit code; the absence of one is written as null and must not
    // be folded into 0.
    std::optional<std::int64_t> exitCode{};

    bool operator==(const TerminalRunOutput&) const = default;

    static constexpr auto json_form =
        json::record<TerminalRunOutput>("TerminalRunOutput", json::required("output", &TerminalRunOutput::output),
                                        json::optional("exitCode", &TerminalRunOutput::exitCode).null_when_absent());
};

}  // namespace records
