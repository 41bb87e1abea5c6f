// A note's blocks as an editor document and back, and the Markdown body
// derived from the blocks.
import type { Editor, JSONContent } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { joinBlockMarkdown, markdownToNodes, nodeToMarkdown } from "../markdown/markdownConversion";
import { newId, type Note, type NoteBlock } from "../noteRecord";
import { blockType, blockTypeForNode } from "./blockRegistry";
import { repairTableBlocks } from "./tableBlocks";
import "./blockTypes";

export function blocksToDoc(editor: Editor, blocks: readonly NoteBlock[]): JSONContent {
  const content: JSONContent[] = [];
  for (const block of blocks) {
    const definition = blockType(block?.type);
    const node = definition?.toDoc?.(block);
    if (node) {
      content.push(...(Array.isArray(node) ? node : [node]));
      continue;
    }
    const markdown = definition ? definition.toMarkdown(block) : "";
    // An image or file that has nothing to show yet is left out rather than shown as an empty line.
    if (definition?.toDoc && markdown.trim() === "") continue;
    const parsed = markdownToNodes(editor, markdown);
    content.push(...(definition?.postParse ? definition.postParse(parsed, block) : parsed));
  }
  return { type: "doc", content: content.length > 0 ? content : [{ type: "paragraph" }] };
}

// Editor nodes never change once made and unchanged parts of a document keep
// their nodes, so a block is worked out once per node: typing in a long note
// converts only the block being typed in.
const blockOfNode = new WeakMap<PMNode, { followsSameList: boolean; block: Omit<NoteBlock, "id"> }>();

const LIST_NODES = new Set(["bulletList", "orderedList"]);

export function docToBlocks(editor: Editor): NoteBlock[] {
  const blocks: NoteBlock[] = [];
  let sameListsBefore = 0;
  let previous: PMNode | null = null;
  editor.state.doc.forEach((node) => {
    sameListsBefore = LIST_NODES.has(node.type.name) && previous?.type === node.type ? sameListsBefore + 1 : 0;
    previous = node;
    const followsSameList = sameListsBefore % 2 === 1;
    let cached = blockOfNode.get(node);
    if (!cached || cached.followsSameList !== followsSameList) {
      const serialize = (part: PMNode) => nodeToMarkdown(editor, part, part === node && followsSameList);
      const context = { editor, serialize, newId: () => newId("b-") };
      const definition = blockTypeForNode(node.type.name);
      const { id: _id, ...rest } = definition?.fromNode
        ? definition.fromNode(node, context)
        : { id: "", type: "markdown", props: { text: serialize(node) } };
      cached = { followsSameList, block: rest };
      blockOfNode.set(node, cached);
    }
    blocks.push({ id: newId("b-"), ...cached.block });
  });
  return blocks.length > 0 ? blocks : [{ id: newId("b-"), type: "markdown", props: { text: "" } }];
}

export function blocksToBody(blocks: readonly NoteBlock[]): string {
  return joinBlockMarkdown(blocks.map((block) => blockType(block?.type)?.toMarkdown(block) ?? ""));
}

export function blocksFromNote(note: Pick<Note, "blocks" | "body">): NoteBlock[] {
  if (note.blocks && note.blocks.length > 0) return repairTableBlocks(note.blocks);
  return [{ id: newId("b-"), type: "markdown", props: { text: note.body } }];
}
