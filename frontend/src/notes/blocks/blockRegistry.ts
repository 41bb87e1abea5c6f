// The registry of block types: each type says how its blocks become Markdown,
// which editor nodes it claims, and how it turns into editor content.
import type { AnyExtension, Editor, JSONContent } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { ContextMenuItem } from "../../widgets/ContextMenu";
import type { NoteBlock } from "../noteRecord";

export interface FromNodeContext {
  editor: Editor;
  serialize(node: PMNode): string;
  newId(): string;
}

export interface BlockType {
  type: string;
  label: string;
  icon?: string;
  keywords?: string[];
  createDefault(): NoteBlock;
  toMarkdown(block: NoteBlock): string;
  nodeNames?: string[];
  fromNode?(node: PMNode, context: FromNodeContext): NoteBlock;
  toDoc?(block: NoteBlock): JSONContent | JSONContent[] | null;
  postParse?(nodes: JSONContent[], block: NoteBlock): JSONContent[];
  extensions?: AnyExtension[];
  insert?(editor: Editor): void;
  contextMenuItems?(context: { editor: Editor; node: PMNode; pos: number; refresh(): void }): ContextMenuItem[];
}

const registry = new Map<string, BlockType>();

export function registerBlockType(definition: BlockType): void {
  registry.set(definition.type, definition);
}

export const blockType = (type: string) => registry.get(type);
export const allBlockTypes = () => [...registry.values()];

export function blockExtensions(): AnyExtension[] {
  const seen = new Set<AnyExtension>();
  for (const definition of registry.values()) for (const extension of definition.extensions ?? []) seen.add(extension);
  return [...seen];
}

export const blockTypeForNode = (name: string) => allBlockTypes().find((definition) => definition.nodeNames?.includes(name));
