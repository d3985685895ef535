// The small numbers on the editor's tabs.
import { formRows } from "../../model/body";
import type { KeyValueRow, RequestBody, RequestDraft } from "../../model/documents";

export function rowCount(rows: readonly KeyValueRow[]): number {
  return rows.filter((row) => row.enabled && row.key.trim() !== "").length;
}

export function bodyCount(body: RequestBody): number {
  switch (body.mode) {
    case "none":
      return 0;
    case "form":
    case "urlencoded":
      return formRows(body).some((row) => row.enabled && row.key.trim() !== "") ? 1 : 0;
    case "json":
    case "raw":
    case "graphql":
      return body.content.trim() !== "" ? 1 : 0;
    case "file":
      return body.src ? 1 : 0;
  }
}

/** How many of the request's own scripts hold anything. */
export function scriptCount(draft: Pick<RequestDraft, "scripts">): number {
  return Object.values(draft.scripts ?? {}).filter((script) => script !== undefined && script.source.trim() !== "")
    .length;
}
