// The argument readers and the pure task and note pieces: what arguments do
// to a record, the list filters, summaries and previews.
#include <gtest/gtest.h>

#include "mcp_server/arguments.hpp"
#include "mcp_server/note_tools.hpp"
#include "mcp_server/task_tools.hpp"
#include "mcp_server/text_match.hpp"
#include "json/read.hpp"

namespace {

using namespace mcp_server;

// A text that does not parse records a failure without stopping the test: the caller goes on with
// a default-constructed value.
json::Value parse(std::string_view text)
{
    auto value = json::read_text<json::Value>(text);
    EXPECT_TRUE(value) << value.error();
    return value.value_or(json::Value());
}

// Turns a result into one string, so that a mismatch prints the message that came back and not
// just true or false.
std::string error_of(const ArgResult& result) { return result ? std::string("ok") : result.error(); }

TEST(ArgumentReaders, AbsentNullAndWrongKinds)
{
    // Arguments that are not an object read as if they had no members: the required string is
    // reported as missing, the limit takes its default of 50 and the optional string is empty.
    for (auto* arguments : {"null", "[1]", "\"x\""}) {
        auto args = parse(arguments);
        EXPECT_EQ(required_string_arg(args, "id").error(), "`id` is required");
        EXPECT_EQ(limit_arg(args).value(), 50u);
        EXPECT_FALSE(optional_string_arg(args, "query").value());
    }
    // For a required string, null is a value of the wrong kind and not an absent one. Trimming
    // comes before the check for emptiness, so three spaces are refused, while " a b " loses its
    // outer spaces and keeps the inner one.
    EXPECT_EQ(required_string_arg(parse(R"({"id":"   "})"), "id").error(), "`id` must not be empty");
    EXPECT_EQ(required_string_arg(parse(R"({"id":null})"), "id").error(), "`id` must be a string");
    EXPECT_EQ(required_string_arg(parse(R"({"id":" a b "})"), "id").value(), "a b");
    // Optional strings come back untrimmed, and "" is a value of its own, distinct from an absent
    // argument.
    EXPECT_EQ(optional_string_arg(parse(R"({"query":" x "})"), "query").value(), " x ");
    EXPECT_EQ(optional_string_arg(parse(R"({"query":""})"), "query").value(), "");
    // The text "true" is not converted to a bool; null counts as absent.
    EXPECT_EQ(optional_bool_arg(parse(R"({"permanent":"true"})"), "permanent").error(),
              "`permanent` must be true or false");
    EXPECT_FALSE(optional_bool_arg(parse(R"({"permanent":null})"), "permanent").value());

    struct LimitCase {
        const char* args;
        std::variant<std::size_t, std::string> expected;
    };
    // Whole numbers are clamped to 1..500: -7 becomes 1 and 999 becomes 500. The written form
    // decides what is whole, so 5.0 and 5e0 are refused although their value is 5. The
    // twenty-digit number does not fit in 64 bits and is refused, not clamped to 500.
    for (const auto& [args, expected] : std::vector<LimitCase>{
             {R"({"limit":0})", 1u},
             {R"({"limit":-7})", 1u},
             {R"({"limit":1})", 1u},
             {R"({"limit":499})", 499u},
             {R"({"limit":500})", 500u},
             {R"({"limit":999})", 500u},
             {R"({"limit":null})", 50u},
             {R"({"limit":12.5})", std::string("`limit` must be a whole number")},
             {R"({"limit":5.0})", std::string("`limit` must be a whole number")},
             {R"({"limit":5e0})", std::string("`limit` must be a whole number")},
             {R"({"limit":99999999999999999999})", std::string("`limit` must be a whole number")},
             {R"({"limit":"20"})", std::string("`limit` must be a number or null")},
         }) {
        auto read = limit_arg(parse(args));
        // The alternative held by the expected value says which outcome to check. An unexpected
        // error reads as 0, which lies below the smallest count in the table and so cannot pass
        // for one.
        if (auto* count = std::get_if<std::size_t>(&expected))
            EXPECT_EQ(read.value_or(0), *count) << args;
        else
            EXPECT_EQ(read ? std::string() : read.error(), std::get<std::string>(expected)) << args;
    }

    // The choice is trimmed and lowercased before it is compared, and the lowercase form is
    // returned. An empty string is a wrong choice, whereas null means that no choice was made.
    auto status = [](const char* args) { return one_of_arg(parse(args), "status", {"todo", "in_progress", "done"}); };
    EXPECT_EQ(status(R"({"status":" In_Progress "})").value(), "in_progress");
    EXPECT_EQ(status(R"({"status":"Doing"})").error(), "`status` must be one of: todo, in_progress, done");
    EXPECT_EQ(status(R"({"status":""})").error(), "`status` must be one of: todo, in_progress, done");
    EXPECT_EQ(status(R"({"status":3})").error(), "`status` must be a string");
    EXPECT_FALSE(status(R"({"status":null})").value());

    // An update has to tell three cases apart: an absent member keeps the stored value, null
    // clears it, and a number sets it. The reader lets -5 through because it checks only the kind;
    // the positive range is enforced by apply_task_args, which refuses 0 below.
    auto minutes = [](const char* args) { return optional_integer_arg(parse(args), "estimatedMinutes"); };
    EXPECT_TRUE(std::holds_alternative<Keep>(minutes("{}").value()));
    EXPECT_TRUE(std::holds_alternative<Clear>(minutes(R"({"estimatedMinutes":null})").value()));
    EXPECT_EQ(std::get<Set<std::int64_t>>(minutes(R"({"estimatedMinutes":-5})").value()).value, -5);
    EXPECT_EQ(minutes(R"({"estimatedMinutes":45.0})").error(), "`estimatedMinutes` must be a whole number");

    // A blank string clears the field just as null does for the minutes; other text is trimmed
    // before it is set.
    auto folder = [](const char* args) { return clearable_string_arg(parse(args), "folderId"); };
    EXPECT_TRUE(std::holds_alternative<Clear>(folder(R"({"folderId":"   "})").value()));
    EXPECT_EQ(std::get<Set<std::string>>(folder(R"({"folderId":" f1 "})").value()).value, "f1");
    EXPECT_EQ(folder(R"({"folderId":false})").error(), "`folderId` must be a string or null");
}

TEST(TaskArguments, FieldsAreWrittenInOrderAndTheFirstErrorWins)
{
    json::Value task = parse(R"({"id":"t1","title":"old","description":"d","status":"todo","tags":["a"]})");
    // Title, status, category and tags are trimmed, but the description keeps its spaces. Of the
    // four tags the blank one is dropped and the repeated "home" stays. The start loses its
    // seconds and its Z with no shift of the hour: 09:30:00Z is stored as 09:30.
    ASSERT_EQ(error_of(apply_task_args(task, parse(R"({"title":"  New  ","description":"  kept  ","status":" DONE ",
        "energyLevel":"HIGH","tags":[" Work ","","home","home"],"categoryId":" c1 ","estimatedMinutes":1,
        "scheduledStart":"2026-08-06T09:30:00Z","scheduleFlexibility":"Flexible"})"))),
              "ok");
    EXPECT_EQ(task, parse(R"({"id":"t1","title":"New","description":"  kept  ","status":"done","energyLevel":"high",
        "tags":["Work","home","home"],"categoryId":"c1","estimatedMinutes":1,"scheduledStart":"2026-08-06T09:30",
        "scheduleFlexibility":"flexible"})"));

    // Works on the task as the first call left it. A null title changes nothing, while null or
    // blank for the category and schedule fields removes the member itself instead of storing
    // null. An empty tag array replaces the old tags.
    ASSERT_EQ(error_of(apply_task_args(task, parse(R"({"title":null,"categoryId":"","scheduledStart":null,
        "scheduleFlexibility":null,"estimatedMinutes":null,"tags":[]})"))),
              "ok");
    EXPECT_EQ(task, parse(R"({"id":"t1","title":"New","description":"  kept  ","status":"done","energyLevel":"high",
        "tags":[]})"));

    struct Refusal {
        const char* args;
        const char* error;
    };
    // The second case has two bad arguments and expects the complaint about the title. The parent
    // is refused because "t1" is the id of the task being changed. An empty flexibility is an
    // error, although null cleared that field above.
    for (const auto& [args, expected] : std::vector<Refusal>{
             {R"({"title":"   "})", "`title` must not be empty"},
             {R"({"title":"","tags":"x"})", "`title` must not be empty"},
             {R"({"energyLevel":"urgent"})", "`energyLevel` must be one of: high, medium, low"},
             {R"({"tags":"Work"})", "`tags` must be an array of strings"},
             {R"({"tags":[1]})", "`tags` must be an array of strings"},
             {R"({"estimatedMinutes":0})", "`estimatedMinutes` must be a positive number of minutes"},
             {R"({"parentId":"t1"})", "a task cannot be its own parent"},
             {R"({"scheduleFlexibility":""})", "`scheduleFlexibility` must be one of: fixed, flexible"},
         }) {
        // A fresh copy for each case keeps anything written before a refusal out of the next one.
        json::Value copy = task;
        EXPECT_EQ(error_of(apply_task_args(copy, parse(args))), expected) << args;
    }
}

TEST(TaskArguments, ScheduledStartForms)
{
    EXPECT_EQ(parse_scheduled_start("2026-08-06").value(), "2026-08-06");
    EXPECT_EQ(parse_scheduled_start("2026-08-06T09:30:00Z").value(), "2026-08-06T09:30");
    for (std::string_view bad :
         {"2026-08-06T9:30", "2026-08-06 09:30", "2026-02-30", "2026-08-06T24:00", "2026-8-6", "2026-08-06T"})
        EXPECT_EQ(parse_scheduled_start(bad).error(),
                  "`scheduledStart` must be \"YYYY-MM-DD\" or \"YYYY-MM-DDTHH:MM\" in the user's local time, got \"" +
                      std::string(bad) + "\"")
            << bad;
    // Quotes inside the rejected text are escaped in the message.
    EXPECT_TRUE(parse_scheduled_start("say \"hi\"").error().ends_with("got \"say \\\"hi\\\"\""));
}

TEST(TaskFilter, EveryTestAndItsEdges)
{
    std::vector<json::Value> tasks = {
        parse(R"({"id":"a","title":"Buy","description":"milk","status":"todo","tags":["WORK"],
                  "scheduledStart":"2026-08-06"})"),
        parse(R"({"id":"b","title":"Call","status":"done","tags":[" work"],"scheduledStart":"2026-08-06T23:30",
                  "categoryId":"c1"})"),
        parse(R"({"id":"c","title":"ΣΟΦΟΣ","status":"todo","scheduledStart":"2026-08-07","parentId":"a"})"),
        parse(R"({"id":"d","title":"Unscheduled","status":"in_progress"})"),
    };
    // Joins the ids of the matching tasks in list order, so one string shows the whole selection.
    // A filter that cannot be read records a failure and matches nothing.
    auto matching = [&](const char* args) {
        auto filter = read_task_list_filter(parse(args));
        EXPECT_TRUE(filter) << filter.error();
        std::string ids;
        for (const auto& task : tasks)
            if (filter && task_matches_list_filter(*filter, task))
                ids += task["id"].get<std::string>();
        return ids;
    };
    EXPECT_EQ(matching(R"({"query":"  "})"), "abcd");
    EXPECT_EQ(matching(R"({"query":"MILK"})"), "a");
    EXPECT_EQ(matching(R"({"query":"σοφος"})"), "c");
    EXPECT_EQ(matching(R"({"status":"Done"})"), "b");
    // The wanted tag is trimmed and case is ignored, so "WORK" matches; the stored " work" of task
    // b keeps its space and does not.
    EXPECT_EQ(matching(R"({"tag":" Work "})"), "a");
    // Ids are compared exactly: the trailing space keeps "c1 " from finding task b.
    EXPECT_EQ(matching(R"({"categoryId":"c1 "})"), "");
    EXPECT_EQ(matching(R"({"parentId":"a"})"), "c");
    // Both bounds are inclusive and compare days, so a range of one day still takes in task b at
    // 23:30. Task d has no start and drops out.
    EXPECT_EQ(matching(R"({"scheduledFrom":"2026-08-06","scheduledTo":"2026-08-06"})"), "ab");
    EXPECT_EQ(matching(R"({"scheduledFrom":"2026-08-07"})"), "c");
    EXPECT_EQ(read_task_list_filter(parse(R"({"scheduledFrom":""})")).error(),
              "`scheduledFrom` must be a date like \"2026-08-06\"");
}

TEST(TaskSummary, CopiesWhatItShowsAndNothingElse)
{
    // A missing title is shown as null, and a recurrence member counts by being present, even when
    // null.
    EXPECT_EQ(task_summary(parse(R"({"id":"a","status":"todo","description":"d","tags":[],"recurrence":null,
        "createdAt":1,"updatedAt":2,"scheduleFlexibility":"fixed","energyLevel":"low"})")),
              parse(R"({"id":"a","title":null,"status":"todo","recurring":true,"updatedAt":2,"energyLevel":"low"})"));
    std::vector<json::Value> tasks = {parse(R"({"id":"ABC"})")};
    EXPECT_EQ(find_task_by_id(tasks, "abc").error(), "no task with id abc. Use tasks_list to find the right id.");
}

TEST(NoteArguments, BodyTagsPinnedFolderAndColour)
{
    json::Value note = parse(R"({"id":"n","title":"t","body":"b","tags":[],"blocks":[{"id":"x"}],"schemaVersion":2})");
    ASSERT_EQ(error_of(apply_note_args(note, parse(R"({"pinned":false,"folderId":" f1 "})"))), "ok");
    EXPECT_EQ(note["blocks"], parse(R"([{"id":"x"}])"));
    EXPECT_EQ(note["schemaVersion"], 2);
    EXPECT_EQ(note["pinned"], false);
    EXPECT_EQ(note["folderId"], "f1");

    // A new body replaces the blocks with a single markdown block holding the text untouched, and
    // takes schemaVersion from 2 back to 1. The call before it had no body and left both alone.
    ASSERT_EQ(error_of(apply_note_args(note, parse(R"({"body":"  # Hi  ","folderId":"  ","color":null})"))), "ok");
    EXPECT_EQ(note["body"], "  # Hi  ");
    EXPECT_EQ(note["schemaVersion"], 1);
    ASSERT_EQ(note["blocks"].size(), 1u);
    EXPECT_EQ(note["blocks"][0]["type"], "markdown");
    EXPECT_EQ(note["blocks"][0]["props"], parse(R"({"text":"  # Hi  "})"));
    EXPECT_EQ(note["blocks"][0]["id"].get<std::string>().size(), 36u);
    EXPECT_FALSE(note.contains("folderId"));
    // A copy, since the next call replaces the blocks; even the same text gets a block with a new
    // id.
    auto first_block = note["blocks"][0]["id"];
    set_markdown_body(note, "  # Hi  ");
    EXPECT_NE(note["blocks"][0]["id"], first_block);

    EXPECT_EQ(error_of(apply_note_args(note, parse(R"({"pinned":"yes"})"))), "`pinned` must be true or false");
    EXPECT_EQ(error_of(apply_note_args(note, parse(R"({"tags":{}})"))), "`tags` must be an array of strings");
}

TEST(NoteFilterAndSummary, TrashTagsFoldersAndPreview)
{
    auto note = [](const char* text) { return parse(text); };
    NoteListFilter filter;
    EXPECT_TRUE(note_matches_list_filter(filter, note(R"({"deletedAt":null})")));
    EXPECT_FALSE(note_matches_list_filter(filter, note(R"({"deletedAt":5})")));
    filter.include_trashed = true;
    EXPECT_TRUE(note_matches_list_filter(filter, note(R"({"deletedAt":5})")));
    // Trashed notes are still included here. A tag has to match as a whole, ignoring case, so
    // "homework" does not match "work".
    filter.tag = "work";
    EXPECT_TRUE(note_matches_list_filter(filter, note(R"({"tags":["Work"]})")));
    EXPECT_FALSE(note_matches_list_filter(filter, note(R"({"tags":["homework"]})")));
    // Starts from an empty filter so that the earlier tag cannot be what rejects the note: folder
    // ids differ by case alone here.
    filter = NoteListFilter{};
    filter.folder_id = "F1";
    EXPECT_FALSE(note_matches_list_filter(filter, note(R"({"folderId":"f1"})")));
    filter = NoteListFilter{};
    filter.query = "école";
    EXPECT_TRUE(note_matches_list_filter(filter, note(R"({"title":"ÉCOLE NOTES"})")));
    filter.query = "body";
    EXPECT_TRUE(note_matches_list_filter(filter, note(R"({"title":"x","body":"in body"})")));

    EXPECT_EQ(note_preview("a\n\n  b\tc"), "a b c");
    EXPECT_EQ(note_preview(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(note_preview(std::string(201, 'x')), std::string(200, 'x') + "\u2026");
    std::string wide;
    // Each é takes two bytes in UTF-8, so this shows that the limit counts characters: 200 of them
    // make 400 bytes, and the ellipsis adds 3.
    for (int i = 0; i < 201; ++i)
        wide += "é";
    EXPECT_EQ(note_preview(wide).size(), 400u + 3u);

    EXPECT_EQ(note_summary(note(R"({"id":"n","title":"t","tags":[],"deletedAt":3,"pinned":false,"share":{}})")),
              note(R"({"id":"n","title":"t","preview":"","trashed":true})"));
    // A shared note is editable only with the exact role "editor"; a share with no role, or one
    // that is not an object, refuses editing. A note whose share is null or absent is editable.
    for (const char* shared :
         {R"({"share":{"role":"Editor"}})", R"({"share":{"role":"viewer"}})", R"({"share":{}})", R"({"share":"x"})"})
        EXPECT_FALSE(note_is_editable(note(shared))) << shared;
    for (const char* editable : {R"({"share":{"role":"editor"}})", R"({"share":null})", "{}"})
        EXPECT_TRUE(note_is_editable(note(editable))) << editable;
    // A capital sigma that ends a word becomes the final form U+03C2, which mapping each letter on
    // its own would miss.
    EXPECT_EQ(unicode_lower("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c2");
}

}  // namespace
