/*
 * Builds the JSON list of tools offered for tasks and notes, and tells whether a name is in it.
 * Small helpers make the schema of a single property, the `*_properties` functions gather them
 * into an object, `schema` wraps that as an input schema, and `tool_definition` adds name, title
 * and description. `is_known_tool` searches the same list, so a tool added to
 * `build_tool_catalogue` is known without a second entry. The schemas describe the arguments;
 * nothing here checks a call against them.
 */
#include "mcp_server/catalogue.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace mcp_server {
namespace {

using json::Value;

Value text_property(std::string_view description) { return Value{{"type", "string"}, {"description", description}}; }

// A property that may also be null, which the descriptions use for clearing a field. `type`
// becomes an array of two names, for example ["string", "null"].
Value nullable(std::string_view type, std::string_view description)
{
    return Value{{"type", Value::array({type, "null"})}, {"description", description}};
}

// Has no null among its types, so a property made here can be left out of a call but not cleared
// with null.
Value choice(std::initializer_list<std::string_view> values, std::string_view description)
{
    Value allowed = Value::array();
    for (auto value : values)
        allowed.push_back(value);
    return Value{{"type", "string"}, {"enum", std::move(allowed)}, {"description", description}};
}

Value string_list(std::string_view description)
{
    // The doubled braces after "items" make an object, {"type": "string"}. With single braces the
    // pair would become the array ["type", "string"], which is no schema.
    return Value{{"type", "array"}, {"items", {{"type", "string"}}}, {"description", description}};
}

Value limit_property(std::string_view description)
{
    // The same bounds that `limit_arg` clamps to; change them together, along with the default of
    // 50 that the list descriptions mention. The schema rules out 1000, while `limit_arg` reads it
    // as 500.
    return Value{{"type", "integer"}, {"minimum", 1}, {"maximum", 500}, {"description", description}};
}

// Takes at most one required name. `additionalProperties` being false means a member missing from
// `properties` does not fit the schema, so an argument that a tool reads has to be listed there.
Value schema(Value properties, std::optional<std::string_view> required = std::nullopt)
{
    Value built = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    // JSON Schema wants an array here even for one name: "id" becomes ["id"]. Without a required
    // name the key is left out, and an empty arguments object fits.
    if (required)
        built["required"] = Value::array({*required});
    return built;
}

Value tool_definition(std::string_view name, std::string_view title, std::string_view description, Value input)
{
    return Value{{"name", name}, {"title", title}, {"description", description}, {"inputSchema", std::move(input)}};
}

Value task_id() { return text_property("The task's id."); }
Value note_id() { return text_property("The note's id."); }

// One set of properties serves both create and update, so an edit to a description here shows in
// both tools. Update gets `id` on top, which its schema then requires.
Value task_input_properties(bool for_create)
{
    Value properties = Value::object();
    properties["title"] = text_property("Short name for the task.");
    properties["description"] = text_property("Longer detail. Markdown.");
    properties["status"] = choice({"todo", "in_progress", "done"}, "Defaults to \"todo\".");
    properties["categoryId"] = nullable("string", "Category id from task_categories_list. null clears it.");
    properties["parentId"] = nullable("string", "Id of the task this is a subtask of. null makes it top-level.");
    properties["energyLevel"] =
        choice({"high", "medium", "low"}, "How much focus the task needs. Defaults to \"medium\".");
    // Written out because `nullable` has no place for a minimum. In JSON Schema `minimum` applies
    // to numbers alone, so null still fits while 0 does not.
    properties["estimatedMinutes"] =
        Value{{"type", Value::array({"integer", "null"})},
              {"minimum", 1},
              {"description", "How long the task should take. Also sets the block length on the calendar."}};
    // The schema asks for no more than a string or null; the two date forms are stated in the
    // description alone, so "tomorrow" would fit the schema as well.
    properties["scheduledStart"] =
        nullable("string", "When the task is scheduled: \"YYYY-MM-DD\" for an all-day task, or \"YYYY-MM-DDTHH:MM\" "
                           "for a timed one (the user's local time, no zone suffix). null unschedules it.");
    // `enum` limits the whole value whatever `type` says, so null has to stand in both lists.
    // Without the `nullptr` entry a null would not fit.
    properties["scheduleFlexibility"] =
        Value{{"type", Value::array({"string", "null"})},
              {"enum", Value::array({"fixed", "flexible", nullptr})},
              {"description", "\"fixed\" pins the task to its time; \"flexible\" lets Zintra move it."}};
    properties["tags"] = string_list("Replaces the full tag list.");
    // With `id` left out for create, the closed schema rules out a caller choosing the id of a new
    // task.
    if (!for_create)
        properties["id"] = task_id();
    return properties;
}

// Works as `task_input_properties` does: shared by create and update, with `id` added for update.
// `folderId` and `color` accept null, whereas `title`, `body`, `tags` and `pinned` do not and are
// changed by sending a new value.
Value note_input_properties(bool for_create)
{
    Value properties = Value::object();
    properties["title"] = text_property("The note's title.");
    properties["body"] = text_property("Full markdown content. On update this REPLACES the existing body.");
    properties["tags"] = string_list("Replaces the full tag list.");
    properties["folderId"] = nullable("string", "Notebook id from note_folders_list. null files it under Unfiled.");
    properties["pinned"] = Value{{"type", "boolean"}, {"description", "Pin to the top of its list."}};
    properties["color"] = nullable("string", "Accent colour token shown on the note's card. null clears it.");
    if (!for_create)
        properties["id"] = note_id();
    return properties;
}

// Filters for a search, none of them required or nullable: a filter is dropped by leaving it out.
// `categoryId` and `parentId` are therefore plain strings here, though nullable among the input
// properties of a task.
Value tasks_list_properties()
{
    return Value{
        {"query", text_property("Case-insensitive substring matched against title and description.")},
        {"status", choice({"todo", "in_progress", "done"}, "Only tasks in this status.")},
        {"tag", text_property("Only tasks carrying this tag (exact, case-insensitive).")},
        {"categoryId", text_property("Only tasks in this category. See task_categories_list.")},
        {"parentId", text_property("Only subtasks of this task. A Zintra 'list' is just a task with subtasks.")},
        {"scheduledFrom", text_property("Only tasks scheduled on or after this date (YYYY-MM-DD).")},
        {"scheduledTo", text_property("Only tasks scheduled on or before this date (YYYY-MM-DD).")},
        {"limit", limit_property("Maximum tasks to return. Defaults to 50.")},
    };
}

Value notes_list_properties()
{
    return Value{
        {"query", text_property("Case-insensitive substring matched against title and body.")},
        {"folderId", text_property("Only notes in this notebook. See note_folders_list.")},
        {"tag", text_property("Only notes carrying this tag (exact, case-insensitive).")},
        {"includeTrashed",
         Value{{"type", "boolean"}, {"description", "Include notes the user moved to Trash. Defaults to false."}}},
        {"limit", limit_property("Maximum notes to return. Defaults to 50.")},
    };
}

}  // namespace

// Builds a fresh array on each call, in the order of the pushes below. The descriptions are
// instructions to the calling client, telling it which tool to use first and what can't be undone,
// so a change of wording can change how the tools are used. Names quoted inside them, such as
// task_get or note_folders_list, are plain text and must be edited by hand when a tool is renamed.
Value build_tool_catalogue()
{
    Value tools = Value::array();
    tools.push_back(tool_definition(
        "tasks_list", "List tasks",
        "Search and list the user's tasks, most recently updated first. Returns a summary of each task (id, title, "
        "status, schedule, category, tags) \u2014 call task_get for the full description and recurrence. Filters "
        "combine with AND. Call this before creating anything: the user usually already has a task for what you are "
        "about to add.",
        schema(tasks_list_properties())));
    tools.push_back(
        tool_definition("task_get", "Get a task",
                        "Fetch one task in full, including its description, recurrence rule, reminders and subtasks.",
                        schema(Value{{"id", task_id()}}, "id")));
    tools.push_back(tool_definition(
        "task_create", "Create a task",
        "Create a new task. Only `title` is required; everything else has a sensible default. To create a checklist "
        "or a project, create the parent task first and then create each child with `parentId` set to it \u2014 there "
        "is no separate list type in Zintra.",
        schema(task_input_properties(true), "title")));
    // Only `id` is required, so {"id": "x", "status": "done"} is a complete call that touches one
    // field. The omitted, null and value cases described here correspond to `Keep`, `Clear` and
    // `Set` in the argument readers.
    tools.push_back(tool_definition(
        "task_update", "Update a task",
        "Change fields on an existing task. Only the fields you send are touched; everything omitted keeps its "
        "current value. Send `\"\"` to clear a text field and `null` to clear an optional one (e.g. unschedule with "
        "\"scheduledStart\": null).",
        schema(task_input_properties(false), "id")));
    tools.push_back(tool_definition(
        "task_delete", "Delete a task",
        "Permanently delete a task on every one of the user's devices. Tasks have no trash, so this cannot be undone "
        "\u2014 if the user is finished with it rather than mistaken about it, set status to \"done\" instead. "
        "Subtasks are not deleted with their parent; delete them first if that is what was meant.",
        schema(Value{{"id", task_id()}}, "id")));
    // An empty `properties` object in a closed schema means the tool takes no arguments: {} fits
    // and a member of any name does not.
    tools.push_back(tool_definition(
        "task_categories_list", "List task categories",
        "List the categories tasks can be filed under, with their ids. Call this before setting `categoryId` on a "
        "task \u2014 the ids are per-user, not fixed names.",
        schema(Value::object())));
    tools.push_back(tool_definition(
        "notes_list", "List notes",
        "Search and list the user's notes, most recently updated first. Returns metadata and a short preview, not "
        "the body \u2014 call note_get for that, so a broad search does not pull every note's full text. Trashed "
        "notes are excluded unless asked for.",
        schema(notes_list_properties())));
    tools.push_back(tool_definition(
        "note_get", "Get a note",
        "Fetch one note with its full markdown body. Read a note with this before updating it \u2014 note_update "
        "replaces the body outright.",
        schema(Value{{"id", note_id()}}, "id")));
    tools.push_back(tool_definition(
        "note_create", "Create a note",
        "Create a note. The body is markdown \u2014 headings, lists, tables, code fences and links all render in the "
        "app.",
        schema(note_input_properties(true), "title")));
    tools.push_back(tool_definition(
        "note_update", "Update a note",
        "Change fields on an existing note. Fields you omit keep their current value \u2014 but `body` REPLACES the "
        "note's entire content, it does not append. Always note_get first and send the full new body, or the rest of "
        "the note is lost. Rewriting the body also flattens any rich blocks (tables, images, callouts) the user "
        "built in the editor into plain markdown, so prefer editing metadata over rewriting a note you did not "
        "author.",
        schema(note_input_properties(false), "id")));
    // `permanent` is not in the required list, so a call with just an `id` fits the schema and, by
    // the description, moves the note to Trash.
    tools.push_back(tool_definition(
        "note_delete", "Delete a note",
        "Move a note to Trash, where the user can restore it. Pass `permanent: true` only when the user explicitly "
        "asked to destroy it \u2014 that erases it on every device with no way back.",
        schema(Value{{"id", note_id()},
                     {"permanent", Value{{"type", "boolean"},
                                         {"description",
                                          "Erase instead of moving to Trash. Cannot be undone. Defaults to false."}}}},
               "id")));
    tools.push_back(tool_definition(
        "note_folders_list", "List notebooks",
        "List the notebooks (folders) notes can live in, with their ids. Call this before setting `folderId` on a "
        "note.",
        schema(Value::object())));
    return tools;
}

bool is_known_tool(std::string_view name)
{
    // Asked on every tool call: the catalogue is built once, not for each.
    static const Value catalogue = build_tool_catalogue();
    // Compares names exactly, so "Task_Get" is not found. `get_ref` throws when the value is no
    // string, which is why the `is_string` test comes before it.
    for (const auto& definition : catalogue)
        if (auto found = definition.find("name");
            found != definition.end() && found->is_string() && found->get_ref<const std::string&>() == name)
            return true;
    return false;
}

}  // namespace mcp_server
