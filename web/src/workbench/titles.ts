// What an unsaved draft is called until the user names it: its method and the
// path of its URL ("GET /users"), as the tab strip and the save dialog show it.
import type { RequestDraft } from "../model/documents";
import { methodShown } from "../model/websocket";

export const NEW_REQUEST_TITLE = "New request";

const SCHEME_AND_AUTHORITY = /^[A-Za-z][A-Za-z0-9+.-]*:\/\/([^/?#]*)/;
const LEADING_REFERENCE = /^\{\{[^{}]*\}\}/;

/** The part of a URL a title names: its path, else its host, else the text as typed. */
export function urlPathTitle(url: string): string {
  const text = url.trim();
  if (text === "") return "";
  const authority = SCHEME_AND_AUTHORITY.exec(text);
  const lead = authority?.[0] ?? LEADING_REFERENCE.exec(text)?.[0] ?? "";
  let rest = text.slice(lead.length);
  if (lead === "") {
    // "localhost:3000/users": a host without a scheme.
    const slash = rest.search(/[/?#]/);
    rest = slash < 0 ? "" : rest.slice(slash);
  }
  const end = rest.search(/[?#]/);
  const path = end < 0 ? rest : rest.slice(0, end);
  if (path !== "" && path !== "/") return path;
  if (authority?.[1]) return authority[1];
  const host = lead === "" ? text.split(/[/?#]/, 1)[0] : lead;
  return host || text;
}

/** "GET /users"; "New request" while the URL is empty. */
export function draftTitle(draft: Pick<RequestDraft, "method" | "url" | "kind">): string {
  const path = urlPathTitle(draft.url);
  return path === "" ? NEW_REQUEST_TITLE : `${methodShown(draft)} ${path}`;
}

/** The name a tab or a save starts from: the draft's own, else its title. */
export function draftName(draft: Pick<RequestDraft, "name" | "method" | "url" | "kind">): string {
  return draft.name.trim() === "" ? draftTitle(draft) : draft.name;
}

/** A tab's label beside its method badge: the name without the method it begins with. */
export function labelBesideMethod(name: string, method: string): string {
  return name.startsWith(`${method} `) ? name.slice(method.length + 1) : name;
}
