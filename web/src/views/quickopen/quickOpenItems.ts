// What quick open offers and in which order, ranked by the command menu's
// fuzzy score. Ranking is done here rather than inside the menu so that a
// workspace with thousands of requests only draws the best matches.
import { defaultFilter } from "cmdk";
import type { Collection, SavedRequest } from "../../model/documents";

export type QuickOpenItem =
  | { kind: "new-request"; value: string; text: string }
  | { kind: "import"; value: string; text: string }
  | { kind: "request"; value: string; text: string; request: SavedRequest };

export const ACTIONS: readonly QuickOpenItem[] = [
  { kind: "new-request", value: "action:new-request", text: "New request" },
  { kind: "import", value: "action:import", text: "Import (Postman, OpenAPI, cURL)" },
];

/** Drawing more than this many requests at once makes typing stutter; the rest are a keystroke away. */
export const SHOWN_REQUESTS = 100;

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
  return { actions: ranked(ACTIONS, query), requests: ranked(requests, query).slice(0, SHOWN_REQUESTS) };
}
