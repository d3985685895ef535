// What quick open offers and in which order, ranked by the command menu's
// fuzzy score, as the flat list of rows the list draws. Ranking is done here
// rather than inside the menu, so that every match is listed while only the
// rows in view are drawn.
import { defaultFilter } from "cmdk";
import type { Collection, SavedRequest } from "../../model/documents";
import { type CommandId, commandsIn } from "../frame/commands";

export type QuickOpenItem =
  | { kind: "command"; value: string; text: string; command: CommandId }
  | { kind: "request"; value: string; text: string; request: SavedRequest };

export const ACTIONS: readonly QuickOpenItem[] = commandsIn("quick-open").map((command) => ({
  kind: "command",
  value: `action:${command.id}`,
  text: command.label,
  command: command.id,
}));

export function requestItems(
  workspaceId: string,
  collections: readonly Collection[],
  requests: readonly SavedRequest[],
): QuickOpenItem[] {
  const own = new Set(collections.filter((c) => c.workspaceId === workspaceId).map((c) => c.id));
  return requests
    .filter((request) => own.has(request.collectionId))
    .map((request) => ({
      kind: "request",
      value: `request:${request.id}`,
      text: `${request.name} ${request.method}`,
      request,
    }));
}

function ranked(items: readonly QuickOpenItem[], query: string): QuickOpenItem[] {
  if (query.trim() === "") return [...items];
  return items
    .map((item, order) => ({ item, order, score: defaultFilter(item.text, query) }))
    .filter((entry) => entry.score > 0)
    .sort((a, b) => b.score - a.score || a.order - b.order)
    .map((entry) => entry.item);
}

export interface QuickOpenGroups {
  actions: QuickOpenItem[];
  requests: QuickOpenItem[];
}

export function rankQuickOpen(requests: readonly QuickOpenItem[], query: string): QuickOpenGroups {
  return { actions: ranked(ACTIONS, query), requests: ranked(requests, query) };
}

export type QuickOpenRow = { kind: "heading"; text: string } | { kind: "item"; item: QuickOpenItem };

/** Each group with items under its heading; a group left empty is hidden. */
export function quickOpenRows(groups: QuickOpenGroups): QuickOpenRow[] {
  const rows: QuickOpenRow[] = [];
  for (const [text, items] of [
    ["Actions", groups.actions],
    ["Requests", groups.requests],
  ] as const) {
    if (items.length === 0) continue;
    rows.push({ kind: "heading", text });
    for (const item of items) rows.push({ kind: "item", item });
  }
  return rows;
}

/**
 * The item row reached from row `from`: `step` items on (negative: back).
 * One step wraps round at both ends, a longer move (a page) stops at the end;
 * "first" and "last" go to the ends. -1 when no row is an item.
 */
export function moveHighlight(rows: readonly QuickOpenRow[], from: number, step: number | "first" | "last"): number {
  const items = rows.flatMap((row, index) => (row.kind === "item" ? [index] : []));
  if (items.length === 0) return -1;
  if (step === "first") return items[0] ?? -1;
  if (step === "last") return items.at(-1) ?? -1;
  const at = items.indexOf(from);
  const start = at < 0 ? (step > 0 ? -1 : 0) : at;
  const to = start + step;
  const wrapped =
    Math.abs(step) === 1 ? (to + items.length) % items.length : Math.min(Math.max(to, 0), items.length - 1);
  return items[wrapped] ?? -1;
}
