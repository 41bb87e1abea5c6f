/*
 * Builds the JSON messages that one chat turn sends to the model. conversation_messages joins the
 * fixed instructions and the context of the request into a single system message, then puts each
 * turn of the history through provider_message, which folds attachments into the turn's text and
 * leaves it to user_content to pick the shape of the content. Nothing is kept between calls, and
 * the history's order is kept, so a tool's result stays where it stood after the call it answers.
 */
#include "server/ai/conversation.hpp"

#include <fmt/format.h>

namespace server_ai {

std::string system_prompt()
{
    // The raw string needs its own delimiter: the text contains a parenthesis followed by a quote,
    // in the recap line, which would end a plain raw string early.
    return R"prompt(You are Zintra, the assistant inside the user's workspace: their tasks, notes, calendar, habits and finance. Be brief, warm and concrete. Use the tools to read or change the workspace rather than guessing; never invent ids.

Reply in Markdown. The program draws these tags as cards; write each tag on a line of its own and only with ids a tool gave you:
- <task id="ID"/> one task; <event id="ID"/> one scheduled task; <note id="ID"/> one note.
- <open-tasks title="Your open tasks" limit="5"/> the open tasks; <task-list title="..." ids="ID1,ID2"/> the listed tasks.
- <finance view="month"/> (or view="goals", view="forecast") the finance summary.
- <automation id="ID"/>, <deck id="ID" name="..." count="N"/> an automation, a flashcard deck.
- <recap title="Today">one "- HH:MM Label (15 min)" line per item</recap> a timeline or list.
- <tip title="...">a short tip</tip>.
- <choices question="...">one option per line</choices> when the user should pick one; <confirm question="..." confirm="Yes" cancel="No" danger="false">what will happen</confirm> before anything that cannot be undone.
- <diff title="..." path="...">a unified diff</diff> a proposed change to a file.
- <sources><source url="..." title="...">a snippet</source></sources> where your answer came from.)prompt";
}

json::Value user_content(const std::string& text, const std::vector<std::string>& image_urls)
{
    // Without pictures the content stays a bare string, so the list of parts is sent only when
    // there is a picture to carry.
    if (image_urls.empty())
        return text;
    json::Value parts = json::Value::array({{{"type", "text"}, {"text", text}}});
    for (const std::string& url : image_urls)
        parts.push_back({{"type", "image_url"}, {"image_url", {{"url", url}}}});
    return parts;
}

json::Value provider_message(const records::ChatTurn& turn, const AttachedContents& attached)
{
    // A copy, because the attachments' names and texts are appended to it while the turn itself
    // stays as the program sent it.
    std::string content = turn.content;
    std::vector<std::string> pictures;
    for (const records::TurnAttachment& attachment : turn.attachments) {
        // Each attachment is named, even one without contents in the map: a file notes.pdf adds
        // "[Attached: notes.pdf (application/pdf)]" on a line of its own.
        content += fmt::format("\n[Attached: {} ({})]", attachment.name, attachment.mime);
        const auto found = attached.find(attachment.id);
        if (found == attached.end())
            continue;
        if (found->second.text)
            content += "\n" + *found->second.text;
        if (found->second.image_url)
            pictures.push_back(*found->second.image_url);
    }
    json::Value message = {{"role", turn.role}, {"content", user_content(content, pictures)}};
    // The key is left out when there are no calls, rather than sent as an empty array.
    if (!turn.tool_calls.empty()) {
        json::Value calls = json::Value::array();
        for (const records::ChatToolCall& call : turn.tool_calls)
            calls.push_back({{"id", call.id},
                             {"type", "function"},
                             {"function", {{"name", call.function.name}, {"arguments", call.function.arguments}}}});
        message["tool_calls"] = std::move(calls);
    }
    if (turn.tool_call_id)
        message["tool_call_id"] = *turn.tool_call_id;
    return message;
}

json::Value conversation_messages(const records::ChatStreamRequest& request, const Remembered& remembered,
                                  const AttachedContents& attached)
{
    std::string system = system_prompt();
    // Appends a block after a blank line and skips an empty one, so absent context leaves no gap
    // in the prompt.
    auto add = [&system](std::string_view block) {
        if (!block.empty())
            system += fmt::format("\n\n{}", block);
    };
    add(request.dynamicContext);
    add(request.focusContext.value_or(""));
    std::string recent;
    for (const records::TaskIdRef& task : request.recentTaskIds)
        recent += fmt::format("\n- task {}: {}", task.id, task.title);
    for (const records::NoteIdRef& note : request.recentNoteIds)
        recent += fmt::format("\n- note {}: {}", note.id, note.title);
    if (!recent.empty())
        add("Records this conversation named lately:" + recent);
    // The heading makes this block non-empty, so it is added even when nothing is remembered; the
    // same holds for the profile below.
    add("What you remember about the user:\n" + remembered.memory);
    add("The user's profile:\n" + remembered.profile);
    if (request.locale)
        add(fmt::format("Answer in the language of the locale {} unless the user writes in another.", *request.locale));
    json::Value messages = json::Value::array({{{"role", "system"}, {"content", system}}});
    for (const records::ChatTurn& turn : request.history)
        messages.push_back(provider_message(turn, attached));
    return messages;
}

}  // namespace server_ai
