// A finished reply is announced in the notification window unless the user is
// already looking at the chat.
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { readCurrentPage } from "../../frame/navigation";
import { raiseChatNotice } from "../../notifications/notifications";
import { quickExpandedCell } from "../../quick/quickExpanded";
import { mainWindowFocusedCell } from "../../frame/mainWindowFocus";
import { stripCards } from "../cards/cardTags";

/** The first three lines of the reply's prose, without Markdown marks. */
export function replySummary(reply: string): string {
  const lines = stripCards(reply)
    .replace(/```[\s\S]*?```/g, " ")
    .replace(/[#>*_`~[\]()]/g, "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
  return lines.length > 0 ? lines.slice(0, 3).join("\n") : t("notice:replied");
}

export function isChatInView(): boolean {
  return (readCurrentPage() === "companion" && mainWindowFocusedCell.read()) || quickExpandedCell.read();
}

export async function notifyReplyFinished(conversationId: string, reply: string): Promise<void> {
  if (isChatInView()) return;
  const conversations = (await invoke("conversations_list")) ?? [];
  const title = conversations.find((conversation) => conversation.id === conversationId)?.title;
  await raiseChatNotice({
    title: typeof title === "string" && title.trim() !== "" ? title : "Zintra",
    message: replySummary(reply),
    conversationId,
  });
}
