/*
 * Describes the assistant's tools to the model and carries out those that work on the user's
 * tasks, notes and memory. A call goes by name to one handler, which parses the JSON arguments,
 * reads or writes through the workspace or the store, and returns text for the model with
 * references to the records touched. Handlers pass failures up as error strings, and the
 * dispatcher turns these into ordinary output. Desktop tools are described and captioned here too,
 * but have no handler. A tool's name and argument names must therefore agree between its
 * definition, its argument struct, the dispatcher and the captions.
 */
#include "server/ai/tools.hpp"

#include <algorithm>
#include <array>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "records/note.hpp"
#include "records/task.hpp"
#include "result/try.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace server_ai {
namespace {

using Outcome = std::expected<ToolOutcome, std::string>;

// These names have no branch in WorkspaceTools::run, which would answer that there is no such
// tool. A caller has to sort them out with is_desktop_tool first.
constexpr std::array<std::string_view, 5> desktop_tools = {"run_terminal", "file_read", "file_edit", "file_write",
                                                           "shell_propose"};
// Counts the records that pass the filter, not those read, so with 500 tasks of which 150 are
// open, all 150 are listed.
constexpr std::size_t listed_at_most = 200;

// Wraps one tool in the function-calling shape of an OpenAI-compatible chat request. The
// parameters form a JSON Schema object, and an empty `required` list means the model may call the
// tool with no arguments.
json::Value function_tool(std::string_view name, std::string_view description, json::Value properties,
                          std::vector<std::string> required)
{
    return {{"type", "function"},
            {"function",
             {{"name", name},
              {"description", description},
              {"parameters", {{"type", "object"}, {"properties", std::move(properties)}, {"required", required}}}}}};
}

json::Value text_property(std::string_view description) { return {{"type", "string"}, {"description", description}}; }

// The arguments of each workspace tool.
struct TasksListArgs {
    // Free text as far as parsing goes: the enum in the definition only guides the model, and
    // list_tasks decides what other values mean.
    std::optional<std::string> status;
    static constexpr auto json_form =
        json::record<TasksListArgs>("TasksListArgs", json::optional("status", &TasksListArgs::status));
};

struct TasksCreateArgs {
    std::string title;
    std::optional<std::string> description;
    // Stored exactly as the model wrote it. The expected local date and time form is stated only
    // in the tool's definition.
    std::optional<std::string> scheduledStart;
    std::optional<std::int64_t> estimatedMinutes;
    static constexpr auto json_form =
        json::record<TasksCreateArgs>("TasksCreateArgs", json::required("title", &TasksCreateArgs::title),
                                      json::optional("description", &TasksCreateArgs::description),
                                      json::optional("scheduledStart", &TasksCreateArgs::scheduledStart),
                                      json::optional("estimatedMinutes", &TasksCreateArgs::estimatedMinutes));
};

struct IdArgs {
    std::string id;
    static constexpr auto json_form = json::record<IdArgs>("IdArgs", json::required("id", &IdArgs::id));
};

struct NotesListArgs {
    std::optional<std::string> query;
    static constexpr auto json_form =
        json::record<NotesListArgs>("NotesListArgs", json::optional("query", &NotesListArgs::query));
};

struct NotesCreateArgs {
    std::string title;
    // Left empty when the model sends no body, which matches the definition, where only the title
    // is required.
    std::string body;
    static constexpr auto json_form =
        json::record<NotesCreateArgs>("NotesCreateArgs", json::required("title", &NotesCreateArgs::title),
                                      json::defaulted("body", &NotesCreateArgs::body));
};

struct MemoryArgs {
    std::string text;
    static constexpr auto json_form = json::record<MemoryArgs>("MemoryArgs", json::required("text", &MemoryArgs::text));
};

// Some calls arrive with an empty argument string, which is not valid JSON. It is read as "{}", so
// a tool with only optional arguments still runs, while one with a required argument reports it
// through the usual error. The error names the tool, and reaches the model as the tool's output.
template <class T>
std::expected<T, std::string> read_args(const ToolCall& call)
{
    auto args = json::read_text<T>(call.arguments.empty() ? std::string_view("{}") : std::string_view(call.arguments));
    if (!args)
        return std::unexpected(fmt::format("The arguments of {} could not be read: {}", call.name, args.error()));
    return args;
}

// Parses the user's records of one collection, leaving out any text that does not read as a T, so
// that one odd record does not fail the whole call. To complete_task such a record looks as if it
// did not exist. A failure to fetch the records at all is passed up.
template <class T>
std::expected<std::vector<T>, std::string> read_records(server_workspace::Workspace& workspace,
                                                        const std::string& user_id, const std::string& collection)
{
    std::vector<T> records;
    for (const std::string& text : TRY(workspace.own_records(user_id, collection)))
        if (auto record = json::read_text<T>(text))
            records.push_back(std::move(*record));
    return records;
}

// Compares without regard to case by lowering both texts byte by byte, so multi-byte letters are
// not folded as whole characters. An empty `part` is found in any text, which callers must allow
// for.
bool contains_folded(std::string_view text, std::string_view part)
{
    auto fold = [](std::string_view s) {
        std::string out(s);
        // The parameter is unsigned because std::tolower is undefined for negative values, which
        // bytes above 127 would be where char is signed.
        std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    return fold(text).find(fold(part)) != std::string::npos;
}

std::string status_name(records::TaskStatus status)
{
    return status == records::TaskStatus::done          ? "done"
           : status == records::TaskStatus::in_progress ? "in progress"
                                                        : "to do";
}

// Builds two parallel results: lines of text for the model and id-title pairs in `tasks`. Both
// grow together, so each line has its reference.
Outcome list_tasks(server_workspace::Workspace& workspace, const std::string& user_id, const ToolCall& call)
{
    const auto args = TRY(read_args<TasksListArgs>(call));
    const std::string wanted = args.status.value_or("open");
    ToolOutcome outcome;
    for (const records::Task& task : TRY(read_records<records::Task>(workspace, user_id, "tasks"))) {
        const bool done = task.status == records::TaskStatus::done;
        // Only "open" and "done" filter anything; "all", or any unlisted word, lets every task
        // through. With no status given, `wanted` is "open", so to-do and in-progress tasks are
        // both kept.
        if ((wanted == "open" && done) || (wanted == "done" && !done))
            continue;
        if (outcome.tasks.size() >= listed_at_most)
            break;
        // The id leads the line because tasks_complete accepts nothing else to identify a task.
        outcome.output += fmt::format("- {} | {} | {}{}\n", task.id, task.title, status_name(task.status),
                                      task.scheduledStart ? " | scheduled " + *task.scheduledStart : "");
        outcome.tasks.push_back({task.id, task.title});
    }
    // The model gets a plain sentence instead of an empty result, whether the user has no tasks or
    // the filter left none.
    if (outcome.output.empty())
        outcome.output = "No tasks.";
    return outcome;
}

Outcome create_task(server_workspace::Workspace& workspace, const std::string& user_id, const ToolCall& call)
{
    const auto args = TRY(read_args<TasksCreateArgs>(call));
    // Checked on the trimmed title, so one made only of spaces is refused before an id is drawn or
    // anything is written.
    if (text::trim_white_space(args.title).empty())
        return std::unexpected("A task needs a title.");
    records::Task task;
    task.id = TRY(random_id::new_uuid());
    task.title = std::string(text::trim_white_space(args.title));
    task.description = args.description.value_or("");
    task.scheduledStart = args.scheduledStart;
    task.estimatedMinutes = args.estimatedMinutes;
    // One clock reading serves both stamps, so a new task has equal creation and update times.
    task.createdAt = task.updatedAt = clock_time::now_millis();
    // A failed write returns here, so the model is told of a task only after the write has
    // succeeded.
    TRY(workspace.write_own(user_id, "tasks", json::write_text(task)));
    return ToolOutcome{fmt::format("Created the task {} ({}).", task.id, task.title), {{task.id, task.title}}, {}};
}

// Finds the task by scanning the user's own records, so an id belonging to someone else gives the
// same "no task" error as an unknown one. A task already done is written again with a newer stamp
// and reported as done.
Outcome complete_task(server_workspace::Workspace& workspace, const std::string& user_id, const ToolCall& call)
{
    const auto args = TRY(read_args<IdArgs>(call));
    for (records::Task task : TRY(read_records<records::Task>(workspace, user_id, "tasks"))) {
        if (task.id != args.id)
            continue;
        task.status = records::TaskStatus::done;
        // Keeps the stamp strictly increasing even when the clock is behind the stored value. With
        // 1000 stored and a clock at 900 the result is 1001; with a clock at 5000 it is 5000.
        task.updatedAt = std::max(task.updatedAt + 1, clock_time::now_millis());
        TRY(workspace.write_own(user_id, "tasks", json::write_text(task)));
        return ToolOutcome{fmt::format("Marked {} ({}) done.", task.id, task.title), {{task.id, task.title}}, {}};
    }
    return std::unexpected(fmt::format("There is no task {}.", args.id));
}

// Gives the note's age in whole days, rounded down: 60 hours is 216,000,000 ms, and divided by
// 86,400,000 that gives 2. A note stamped later than `now` counts as 0 days old instead of
// wrapping round to a huge unsigned number, and the upper limit is applied before the narrowing
// cast for the same reason.
records::NoteIdRef note_ref(const records::Note& note, std::int64_t now)
{
    const std::int64_t days = std::max<std::int64_t>(0, (now - note.updatedAt) / (24 * 3600 * 1000));
    return {note.id, note.title, static_cast<std::uint32_t>(std::min<std::int64_t>(days, UINT32_MAX))};
}

Outcome list_notes(server_workspace::Workspace& workspace, const std::string& user_id, const ToolCall& call)
{
    const auto args = TRY(read_args<NotesListArgs>(call));
    // Read once before the loop, so the ages of all listed notes are measured from the same
    // moment.
    const std::int64_t now = clock_time::now_millis();
    ToolOutcome outcome;
    for (const records::Note& note : TRY(read_records<records::Note>(workspace, user_id, "notes"))) {
        // Notes marked deleted are still among the records and are skipped here. Title and body
        // are searched as one text, and the line break between them stops a one-line query from
        // matching across the join. An empty query matches every note.
        if (note.deletedAt || (args.query && !contains_folded(note.title + "\n" + note.body, *args.query)))
            continue;
        if (outcome.notes.size() >= listed_at_most)
            break;
        // Shows only the start of the body, though the search above covers all of it, so a
        // matching note may be listed with an excerpt that lacks the words.
        outcome.output += fmt::format("- {} | {}\n{}\n", note.id, note.title, note.body.substr(0, 400));
        outcome.notes.push_back(note_ref(note, now));
    }
    if (outcome.output.empty())
        outcome.output = "No notes.";
    return outcome;
}

Outcome create_note(server_workspace::Workspace& workspace, const std::string& user_id, const ToolCall& call)
{
    const auto args = TRY(read_args<NotesCreateArgs>(call));
    records::Note note;
    note.id = TRY(random_id::new_uuid());
    note.title = std::string(text::trim_white_space(args.title));
    note.body = args.body;
    note.createdAt = note.updatedAt = clock_time::now_millis();
    TRY(workspace.write_own(user_id, "notes", json::write_text(note)));
    // Passing the note's own stamp as the present moment makes the reference's age 0 days.
    return ToolOutcome{
        fmt::format("Saved the note {} ({}).", note.id, note.title), {}, {note_ref(note, note.updatedAt)}};
}

// Treats the memory as one text in which facts are lines starting with "- ". Saving appends such a
// line, forgetting rebuilds the text without the matching ones, and either way the whole document
// is written back.
Outcome change_memory(AiStore& store, const std::string& user_id, const ToolCall& call, bool forget)
{
    const auto args = TRY(read_args<MemoryArgs>(call));
    const std::string text(text::trim_white_space(args.text));
    // Matters most for forgetting: an empty text is contained in every line, so without this check
    // all the facts would be removed.
    if (text.empty())
        return std::unexpected("Nothing to remember or forget was given.");
    std::string memory = TRY(store.read(user_id, Document::memory));
    if (forget) {
        std::string kept;
        std::size_t start = 0;
        while (start < memory.size()) {
            // When the last line has no line break, find returns npos and the minimum turns it
            // into the end of the text. `start` then passes the end and the loop stops.
            const std::size_t end = std::min(memory.find('\n', start), memory.size());
            const std::string_view line(memory.data() + start, end - start);
            // Only fact lines can be dropped; headings and other text stay even if they contain
            // the words. Forgetting "tea" in "# About", "- Likes Tea", "- Has a cat" keeps the
            // first and third lines. Every matching fact goes, not just the first.
            if (!line.starts_with("- ") || !contains_folded(line, text))
                kept.append(line).append("\n");
            start = end + 1;
        }
        memory = std::move(kept);
    } else {
        // Keeps the new fact from being joined to an unfinished last line. An empty memory does
        // not end with a line break either, so it gains a blank first line.
        if (!memory.ends_with('\n'))
            memory += '\n';
        memory += "- " + text + "\n";
    }
    TRY(store.write(user_id, Document::memory, memory, clock_time::now_millis()));
    return ToolOutcome{forget ? "Forgotten." : "Remembered.", {}, {}};
}

}  // namespace

// Lists the tools offered to the model: seven served by WorkspaceTools::run, then five desktop
// ones. A workspace tool's `required` list has to match the json::required fields of its argument
// struct, or the model may leave out something that read_args then rejects.
json::Value tool_definitions()
{
    // Shared by the desktop tools below, so that the model reads the same rule for naming a folder
    // in each of them.
    const json::Value folder = text_property("A granted folder, named exactly as the context lists it");
    const json::Value path = text_property("A path inside the folder");
    return json::Value::array({
        function_tool("tasks_list", "List the user's tasks with their ids.",
                      {{"status", {{"type", "string"}, {"enum", {"open", "done", "all"}}}}}, {}),
        function_tool("tasks_create", "Create a task.",
                      {{"title", text_property("The task's title")},
                       {"description", text_property("Details")},
                       {"scheduledStart", text_property("Local date and time, YYYY-MM-DDTHH:MM")},
                       {"estimatedMinutes", {{"type", "integer"}}}},
                      {"title"}),
        function_tool("tasks_complete", "Mark a task done.", {{"id", text_property("The task's id")}}, {"id"}),
        function_tool("notes_list", "List or search the user's notes.", {{"query", text_property("Words to find")}},
                      {}),
        function_tool("notes_create", "Save a new note.",
                      {{"title", text_property("The note's title")}, {"body", text_property("Markdown text")}},
                      {"title"}),
        function_tool("memory_save", "Remember a lasting fact about the user.", {{"text", text_property("The fact")}},
                      {"text"}),
        function_tool("memory_forget", "Forget what was remembered about something.",
                      {{"text", text_property("Words of the fact to forget")}}, {"text"}),
        function_tool("run_terminal", "Run a shell command in a granted folder on the user's computer.",
                      {{"folder", folder}, {"command", text_property("The command line")}}, {"folder", "command"}),
        function_tool(
            "file_read", "Read a file in a granted folder.",
            {{"folder", folder}, {"path", path}, {"offset", {{"type", "integer"}}}, {"limit", {{"type", "integer"}}}},
            {"folder", "path"}),
        function_tool("file_edit", "Replace exact text in a file in a granted folder.",
                      {{"folder", folder},
                       {"path", path},
                       {"oldText", text_property("The exact text to replace")},
                       {"newText", text_property("The text to put there")},
                       {"replaceAll", {{"type", "boolean"}}}},
                      {"folder", "path", "oldText", "newText"}),
        function_tool("file_write", "Create or replace a file in a granted folder.",
                      {{"folder", folder}, {"path", path}, {"content", text_property("The whole file")}},
                      {"folder", "path", "content"}),
        function_tool("shell_propose", "Ask the user to approve a set of commands for a folder.",
                      {{"folder", folder}, {"commands", {{"type", "array"}, {"items", {{"type", "string"}}}}}},
                      {"folder", "commands"}),
    });
}

// The match is exact and case-sensitive, as is the dispatch in WorkspaceTools::run.
bool is_desktop_tool(std::string_view name) { return std::ranges::find(desktop_tools, name) != desktop_tools.end(); }

std::string step_caption(std::string_view name)
{
    // Built once, on the first call. The views it holds point at string literals, which last for
    // the whole program.
    static const std::map<std::string_view, std::string_view> captions = {
        {"tasks_list", "Looking at your tasks"},   {"tasks_create", "Creating the task"},
        {"tasks_complete", "Completing the task"}, {"notes_list", "Looking through your notes"},
        {"notes_create", "Saving the note"},       {"memory_save", "Remembering that"},
        {"memory_forget", "Forgetting that"},      {"run_terminal", "Running a command"},
        {"file_read", "Reading a file"},           {"file_edit", "Editing a file"},
        {"file_write", "Writing a file"},          {"shell_propose", "Asking to run commands"},
    };
    // The name comes from the model and may be one it made up, so an unknown name gets a general
    // caption: "foo" gives "Using foo".
    auto found = captions.find(name);
    return found == captions.end() ? fmt::format("Using {}", name) : std::string(found->second);
}

WorkspaceTools::WorkspaceTools(server_workspace::Workspace& workspace, AiStore& store)
    : workspace_(workspace)
    , store_(store)
{
}

ToolOutcome WorkspaceTools::run(const std::string& user_id, const ToolCall& call)
{
    // Starts out as the failure, so a name that no branch below matches keeps this error, a
    // desktop tool's name included.
    Outcome outcome = std::unexpected(fmt::format("There is no tool named {}.", call.name));
    if (call.name == "tasks_list")
        outcome = list_tasks(workspace_, user_id, call);
    else if (call.name == "tasks_create")
        outcome = create_task(workspace_, user_id, call);
    else if (call.name == "tasks_complete")
        outcome = complete_task(workspace_, user_id, call);
    else if (call.name == "notes_list")
        outcome = list_notes(workspace_, user_id, call);
    else if (call.name == "notes_create")
        outcome = create_note(workspace_, user_id, call);
    else if (call.name == "memory_save" || call.name == "memory_forget")
        outcome = change_memory(store_, user_id, call, call.name == "memory_forget");
    // Failures become ordinary output, so the caller has a result to give the model for any call,
    // and the model can correct its arguments or explain the problem. No references are attached,
    // as nothing is reported as touched.
    if (!outcome)
        return ToolOutcome{"The tool failed: " + outcome.error(), {}, {}};
    return std::move(*outcome);
}

}  // namespace server_ai
