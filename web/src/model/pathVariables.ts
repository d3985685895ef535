// Path variables: a `:name` segment of a URL's path, or `{name}` inside one,
// is filled from the request's own rows when it is sent. The URL keeps the
// names; the rows keep the values.
import type { KeyValueRow } from "./documents";

const SCHEME_AND_AUTHORITY = /^[A-Za-z][A-Za-z0-9+.-]*:\/\/[^/?#]*/;
const LEADING_REFERENCE = /^\{\{[^{}]*\}\}/;
/** Single braces only: `{{name}}` is a variable reference, not a path variable. */
const BRACED = /(?<!\{)\{([^{}/]+)\}(?!\})/g;
/** The characters a path segment may hold as they are (RFC 3986 pchar). */
const SEGMENT_SAFE = /[A-Za-z0-9\-._~!$&'()*+,;=:@]/;

interface Split {
  head: string;
  path: string;
  tail: string;
}

/** The URL around its path: the path starts at the first "/" after the scheme and host, or after a leading reference. */
function splitPath(url: string): Split {
  const lead = SCHEME_AND_AUTHORITY.exec(url)?.[0] ?? LEADING_REFERENCE.exec(url)?.[0] ?? "";
  const slash = url.indexOf("/", lead.length);
  if (slash < 0) return { head: url, path: "", tail: "" };
  const rest = url.slice(slash);
  const end = rest.search(/[?#]/);
  return end < 0
    ? { head: url.slice(0, slash), path: rest, tail: "" }
    : { head: url.slice(0, slash), path: rest.slice(0, end), tail: rest.slice(end) };
}

/** The names of the path variables a URL holds, each once, in order. */
export function pathVariableNames(url: string): string[] {
  const names: string[] = [];
  const add = (name: string) => {
    if (name !== "" && !names.includes(name)) names.push(name);
  };
  for (const segment of splitPath(url).path.split("/")) {
    if (segment.startsWith(":")) add(segment.slice(1));
    else for (const match of segment.matchAll(BRACED)) add(match[1] as string);
  }
  return names;
}

function encodeSegmentText(text: string): string {
  let out = "";
  for (const char of text) {
    if (SEGMENT_SAFE.test(char)) out += char;
    else
      for (const byte of new TextEncoder().encode(char)) out += `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
  }
  return out;
}

/** The URL with each path variable that has an enabled row and a value replaced by that value, encoded for a path. */
export function fillPathVariables(url: string, rows: readonly KeyValueRow[]): string {
  const values = new Map<string, string>();
  for (const row of rows)
    if (row.enabled && row.key !== "" && row.value !== "" && !values.has(row.key)) values.set(row.key, row.value);
  if (values.size === 0) return url;
  const { head, path, tail } = splitPath(url);
  const filled = path
    .split("/")
    .map((segment) => {
      if (segment.startsWith(":")) {
        const value = values.get(segment.slice(1));
        return value === undefined ? segment : encodeSegmentText(value);
      }
      return segment.replace(BRACED, (whole, name: string) => {
        const value = values.get(name);
        return value === undefined ? whole : encodeSegmentText(value);
      });
    })
    .join("/");
  return head + filled + tail;
}

/**
 * The rows the editor shows: one per variable the URL names, carrying the
 * stored row of that name, then the stored rows the URL no longer names, so
 * nothing the user wrote disappears while the URL is edited.
 */
export function pathVariableRows(url: string, stored: readonly KeyValueRow[] | undefined): KeyValueRow[] {
  const rows = stored ?? [];
  const names = pathVariableNames(url);
  const named = names.map((name) => rows.find((row) => row.key === name) ?? { key: name, value: "", enabled: true });
  return [...named, ...rows.filter((row) => !names.includes(row.key))];
}
