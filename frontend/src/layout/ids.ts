// Ids are a prefix and a number; tabs, panes and columns share one counter,
// groups have their own. Loading a stored workspace raises both past every
// stored number so new ids never collide.

let itemCounter = 0;
let groupCounter = 0;

export const nextTabId = () => `tab${++itemCounter}`;
export const nextPaneId = () => `pane${++itemCounter}`;
export const nextColumnId = () => `col${++itemCounter}`;
export const nextGroupId = () => `grp${++groupCounter}`;

function numberAfter(prefix: string, id: string): number {
  if (!id.startsWith(prefix)) return 0;
  const n = Number(id.slice(prefix.length));
  return Number.isInteger(n) && n > 0 ? n : 0;
}

export function raiseItemCounter(ids: Iterable<string>): void {
  for (const id of ids) {
    itemCounter = Math.max(itemCounter, numberAfter("tab", id), numberAfter("pane", id), numberAfter("col", id));
  }
}

export function raiseGroupCounter(ids: Iterable<string>): void {
  for (const id of ids) groupCounter = Math.max(groupCounter, numberAfter("grp", id));
}

/** Test hook: start numbering afresh. */
export function resetIdCounters(): void {
  itemCounter = 0;
  groupCounter = 0;
}
