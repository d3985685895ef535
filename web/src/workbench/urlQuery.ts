// The URL field and the Params table are two views of one query: the field
// shows the draft's URL with the enabled params written into it, and what is
// typed after "?" becomes the params. Params hold decoded text and are
// encoded once when sent; the field writes them readably, escaping only what
// would change how the query splits.
import type { KeyValueRow } from "../model/documents";

export interface UrlAndParams {
  url: string;
  params: KeyValueRow[];
}

/** A row the URL shows: enabled, and not an empty line. */
function shownInUrl(row: KeyValueRow): boolean {
  return row.enabled && (row.key !== "" || row.value !== "");
}

function escapeFor(text: string, specials: RegExp): string {
  return text.replace(specials, (char) => `%${char.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`);
}

const KEY_SPECIALS = /[%&=#+]/g;
const VALUE_SPECIALS = /[%&#+]/g;

export function queryText(params: readonly KeyValueRow[]): string {
  return params
    .filter(shownInUrl)
    .map((row) => {
      const key = escapeFor(row.key, KEY_SPECIALS);
      return row.value === "" ? key : `${key}=${escapeFor(row.value, VALUE_SPECIALS)}`;
    })
    .join("&");
}

/** The URL field's text for a draft: its URL with the params' query before any fragment. */
export function composeUrl(url: string, params: readonly KeyValueRow[]): string {
  const query = queryText(params);
  if (query === "") return url;
  const hash = url.indexOf("#");
  const base = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? "" : url.slice(hash);
  const joiner = base.includes("?") ? (base.endsWith("?") || base.endsWith("&") ? "" : "&") : "?";
  return `${base}${joiner}${query}${fragment}`;
}

/** A query part decoded ("+" as a space, escapes), or null when an escape is malformed. */
function decodePart(part: string): string | null {
  if (!part.includes("%") && !part.includes("+")) return part;
  try {
    return decodeURIComponent(part.replace(/\+/g, " "));
  } catch {
    return null;
  }
}

function readQuery(query: string): Array<{ key: string; value: string }> | null {
  const pairs: Array<{ key: string; value: string }> = [];
  for (const piece of query.split("&")) {
    if (piece === "") continue;
    const at = piece.indexOf("=");
    const key = decodePart(at < 0 ? piece : piece.slice(0, at));
    const value = at < 0 ? "" : decodePart(piece.slice(at + 1));
    if (key === null || value === null) return null;
    pairs.push({ key, value });
  }
  return pairs;
}

/**
 * What a text typed into the URL field makes of the draft: the URL without
 * its query, and the params with the typed pairs in place of the enabled
 * rows, in order (a row keeps its description). Disabled and empty rows stay
 * where they are. A query with a malformed escape stays in the URL as written.
 */
export function readTypedUrl(text: string, params: KeyValueRow[]): UrlAndParams {
  const hash = text.indexOf("#");
  const beforeHash = hash < 0 ? text : text.slice(0, hash);
  const fragment = hash < 0 ? "" : text.slice(hash);
  const question = beforeHash.indexOf("?");
  const pairs = question < 0 ? [] : readQuery(beforeHash.slice(question + 1));
  if (pairs === null) return { url: text, params: params.filter((row) => !shownInUrl(row)) };
  const url = (question < 0 ? beforeHash : beforeHash.slice(0, question)) + fragment;
  const next: KeyValueRow[] = [];
  let taken = 0;
  for (const row of params) {
    if (!shownInUrl(row)) next.push(row);
    else {
      const pair = pairs[taken];
      taken += 1;
      if (pair) next.push(row.key === pair.key && row.value === pair.value ? row : { ...row, ...pair });
    }
  }
  for (const pair of pairs.slice(taken)) next.push({ ...pair, enabled: true });
  const same = next.length === params.length && next.every((row, index) => row === params[index]);
  // Unchanged params stay the same list, so that a keystroke in the host rewrites no row.
  return { url, params: same ? params : next };
}
