// The fixed toolbar of a Markdown field: marks, headings, lists, quote and
// code, undo and redo, each showing whether it applies at the caret.
import type { ChainedCommands, Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { Fragment } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";

interface Tool {
  id: string;
  label: string;
  tip: string;
  active?: (editor: Editor) => boolean;
  run: (chain: ChainedCommands) => ChainedCommands;
  enabled?: (editor: Editor) => boolean;
}

const TOOL_GROUPS: Tool[][] = [
  [
    { id: "bold", label: "B", tip: "boldCtrlB", active: (e) => e.isActive("bold"), run: (c) => c.toggleBold() },
    { id: "italic", label: "I", tip: "italicCtrlI", active: (e) => e.isActive("italic"), run: (c) => c.toggleItalic() },
    { id: "strike", label: "S", tip: "strikethrough", active: (e) => e.isActive("strike"), run: (c) => c.toggleStrike() },
    { id: "code", label: "<>", tip: "inlineCode", active: (e) => e.isActive("code"), run: (c) => c.toggleCode() },
  ],
  ([1, 2, 3] as const).map((level) => ({
    id: `h${level}`,
    label: `H${level}`,
    tip: `heading${level}`,
    active: (e: Editor) => e.isActive("heading", { level }),
    run: (c: ChainedCommands) => c.toggleHeading({ level }),
  })),
  [
    { id: "bullet", label: "•", tip: "bulletList", active: (e) => e.isActive("bulletList"), run: (c) => c.toggleBulletList() },
    { id: "ordered", label: "1.", tip: "numberedList", active: (e) => e.isActive("orderedList"), run: (c) => c.toggleOrderedList() },
    { id: "tasks", label: "☑", tip: "checklist", active: (e) => e.isActive("taskList"), run: (c) => c.toggleTaskList() },
  ],
  [
    { id: "quote", label: "❝", tip: "quote", active: (e) => e.isActive("blockquote"), run: (c) => c.toggleBlockquote() },
    { id: "codeBlock", label: "{ }", tip: "codeBlock", active: (e) => e.isActive("codeBlock"), run: (c) => c.toggleCodeBlock() },
  ],
  [
    { id: "undo", label: "↶", tip: "undoCtrlZ", run: (c) => c.undo(), enabled: (e) => e.can().undo() },
    { id: "redo", label: "↷", tip: "redoCtrlShiftZ", run: (c) => c.redo(), enabled: (e) => e.can().redo() },
  ],
];

const ALL_TOOLS = TOOL_GROUPS.flat();

function toolStates(editor: Editor) {
  return Object.fromEntries(
    ALL_TOOLS.map((tool) => [tool.id, { active: tool.active?.(editor) ?? false, enabled: tool.enabled?.(editor) ?? true }]),
  );
}

export function MarkdownToolbar({ editor }: { editor: Editor | null }) {
  if (!editor) return <div className="markdown-toolbar markdown-toolbar--placeholder" aria-hidden="true" />;
  return <LiveToolbar editor={editor} />;
}

function LiveToolbar({ editor }: { editor: Editor }) {
  const states = useEditorState({ editor, selector: ({ editor: current }) => toolStates(current) });
  return (
    <div className="markdown-toolbar" role="toolbar" aria-label={t("tasks:markdownfield.formatting")}>
      {TOOL_GROUPS.map((group, index) => (
        <Fragment key={group[0].id}>
          {index > 0 && <span className="markdown-toolbar__rule" aria-hidden="true" />}
          {group.map((tool) => {
            const { active, enabled } = states[tool.id];
            const tip = t(`tasks:markdownfield.${tool.tip}`);
            return (
              <button
                key={tool.id}
                type="button"
                className={classNames("markdown-toolbar__button", active && "is-active")}
                title={tip}
                aria-label={tip}
                aria-pressed={tool.active ? active : undefined}
                disabled={!enabled}
                data-tool={tool.id}
                // The editor keeps its focus and selection while a tool is pressed.
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => tool.run(editor.chain().focus()).run()}
              >
                {tool.label}
              </button>
            );
          })}
        </Fragment>
      ))}
    </div>
  );
}
