// The notebook tree and the path of a notebook, both safe against a parent
// chain that loops.
import type { NoteFolder } from "./noteRecord";

export interface FolderNode {
  folder: NoteFolder;
  depth: number;
  children: FolderNode[];
}

export const byNameCollator = new Intl.Collator(undefined, { sensitivity: "base" });

export function buildFolderTree(folders: readonly NoteFolder[]): FolderNode[] {
  const groups = new Map<string | null, NoteFolder[]>();
  for (const folder of folders) {
    const group = groups.get(folder.parentId) ?? [];
    group.push(folder);
    groups.set(folder.parentId, group);
  }
  for (const group of groups.values()) group.sort((a, b) => byNameCollator.compare(a.name, b.name));
  const build = (parentId: string | null, depth: number, path: ReadonlySet<string>): FolderNode[] =>
    (groups.get(parentId) ?? [])
      .filter((folder) => !path.has(folder.id))
      .map((folder) => ({ folder, depth, children: build(folder.id, depth + 1, new Set([...path, folder.id])) }));
  return build(null, 0, new Set());
}

/** The notebooks from the root down to the given one. */
export function folderPath(folders: readonly NoteFolder[], id: string | null | undefined): NoteFolder[] {
  if (!id) return [];
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const path: NoteFolder[] = [];
  const visited = new Set<string>();
  let current = byId.get(id);
  while (current && !visited.has(current.id)) {
    visited.add(current.id);
    path.unshift(current);
    current = current.parentId ? byId.get(current.parentId) : undefined;
  }
  return path;
}

/** Every node of the tree in display order. */
export function flattenTree(nodes: readonly FolderNode[]): FolderNode[] {
  return nodes.flatMap((node) => [node, ...flattenTree(node.children)]);
}
