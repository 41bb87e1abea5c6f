// Decks grouped in nested deck folders, tolerant of parents that are missing
// or that name each other.
import type { Deck, FlashcardFolder } from "./flashcardRecords";

export interface FolderNode {
  folder: FlashcardFolder;
  children: FolderNode[];
  decks: Deck[];
}

export interface DeckTree {
  roots: FolderNode[];
  looseDecks: Deck[];
}

const collator = () => new Intl.Collator(undefined, { sensitivity: "base" });

export function compareNames(a: { name: string }, b: { name: string }): number {
  return collator().compare(a.name, b.name);
}

/**
 * The folder's parent when that folder exists and the chain above does not lead
 * back to the folder itself; a chain broken further up (a parent deleted on
 * another device) leaves the folders below it where they were.
 */
function effectiveParent(folder: FlashcardFolder, byId: Map<string, FlashcardFolder>): string | undefined {
  if (!folder.parentId || !byId.has(folder.parentId)) return undefined;
  const seen = new Set<string>();
  let current = byId.get(folder.parentId);
  while (current && !seen.has(current.id)) {
    if (current.id === folder.id) return undefined;
    seen.add(current.id);
    current = current.parentId ? byId.get(current.parentId) : undefined;
  }
  return folder.parentId;
}

export function buildDeckTree(folders: readonly FlashcardFolder[], decks: readonly Deck[]): DeckTree {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const nodes = new Map(folders.map((folder) => [folder.id, { folder, children: [], decks: [] } as FolderNode]));
  const roots: FolderNode[] = [];
  for (const folder of folders) {
    const parent = effectiveParent(folder, byId);
    const node = nodes.get(folder.id)!;
    if (parent) nodes.get(parent)!.children.push(node);
    else roots.push(node);
  }
  const looseDecks: Deck[] = [];
  for (const deck of decks) {
    if (deck.archivedAt !== undefined) continue;
    const node = deck.folderId ? nodes.get(deck.folderId) : undefined;
    if (node) node.decks.push(deck);
    else looseDecks.push(deck);
  }
  const sortNode = (node: FolderNode) => {
    node.children.sort((a, b) => compareNames(a.folder, b.folder));
    node.decks.sort(compareNames);
    node.children.forEach(sortNode);
  };
  roots.sort((a, b) => compareNames(a.folder, b.folder));
  roots.forEach(sortNode);
  looseDecks.sort(compareNames);
  return { roots, looseDecks };
}

export interface FlatFolder {
  folder: FlashcardFolder;
  depth: number;
}

export function flattenFolders(roots: readonly FolderNode[], without?: string): FlatFolder[] {
  const flat: FlatFolder[] = [];
  const walk = (node: FolderNode, depth: number) => {
    if (node.folder.id === without) return;
    flat.push({ folder: node.folder, depth });
    node.children.forEach((child) => walk(child, depth + 1));
  };
  roots.forEach((root) => walk(root, 0));
  return flat;
}

export function subtreeDecks(node: FolderNode): Deck[] {
  return [...node.decks, ...node.children.flatMap(subtreeDecks)];
}
