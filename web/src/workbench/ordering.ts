// Sort keys that place a copy right after its source, the sibling order they
// are read in, and the names of copies.

export const KEY_ALPHABET = "-.0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
export const MAX_KEY_LENGTH = 64;
const DEFAULT_LOW = "a0";
const MAX_NAME_LENGTH = 200;
const COPY_SUFFIX = " copy";

export interface Sibling {
  id: string;
  sortKey?: string;
}

const collator = new Intl.Collator();

/** Locale-aware text order; missing texts read as empty. */
export function compareText(a: string | undefined, b: string | undefined): number {
  return collator.compare(a ?? "", b ?? "");
}

/**
 * The order lists are shown in: by key in character-code order, the order
 * `keyBetween` makes keys for (a locale would put a copy's key "O" after "n1"),
 * then by name, locale-aware.
 */
export function compareListed(a: { sortKey?: string; name: string }, b: { sortKey?: string; name: string }): number {
  return compareKeys(a.sortKey, b.sortKey) || compareText(a.name, b.name);
}

/** The workspace's collections in the order the tree shows them. */
export function listedCollections<C extends { workspaceId: string; sortKey?: string; name: string }>(
  collections: readonly C[],
  workspaceId: string,
): C[] {
  return collections.filter((collection) => collection.workspaceId === workspaceId).sort(compareListed);
}

/** Sort keys in character-code order; an absent key reads as empty. */
export function compareKeys(a: string | undefined, b: string | undefined): number {
  return compareCodes(a ?? "", b ?? "");
}

/** The order of one level of the tree: by key, and a folder before a request with the same key. */
export function compareTreeSiblings(
  a: { kind: "folder" | "request"; sortKey: string },
  b: { kind: "folder" | "request"; sortKey: string },
): number {
  const byKey = compareKeys(a.sortKey, b.sortKey);
  if (byKey !== 0 || a.kind === b.kind) return byKey;
  return a.kind === "folder" ? -1 : 1;
}

/** Character-code order by key (absent reads as empty), then by id. */
export function compareSiblings(a: Sibling, b: Sibling): number {
  return compareKeys(a.sortKey, b.sortKey) || compareCodes(a.id, b.id);
}

function compareCodes(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function extendKey(key: string): string {
  return key.length < MAX_KEY_LENGTH ? `${key}0` : key;
}

/** A key after `low` and, when one can be made, before `high`. */
export function keyBetween(low: string, high: string | null): string {
  const lo = low === "" ? DEFAULT_LOW : low;
  if (high === null || high <= lo) return extendKey(lo);
  let p = 0;
  while (p < lo.length && p < high.length && lo[p] === high[p]) p += 1;
  if (p === lo.length) return keyBeforeLongerHigh(lo, high, high.charAt(p));
  const a = KEY_ALPHABET.indexOf(lo.charAt(p));
  const b = KEY_ALPHABET.indexOf(high.charAt(p));
  if (a >= 0 && b > a + 1) {
    const candidate = lo.slice(0, p) + KEY_ALPHABET.charAt(Math.floor((a + b) / 2));
    if (candidate > lo && candidate < high && candidate.length <= MAX_KEY_LENGTH) return candidate;
  }
  return extendKey(lo);
}

/** `lo` is a proper prefix of `high`, whose next character is `next`. */
function keyBeforeLongerHigh(lo: string, high: string, next: string): string {
  const r = KEY_ALPHABET.indexOf(next);
  if (r > 0 && lo.length < MAX_KEY_LENGTH) {
    const candidate = lo + KEY_ALPHABET.charAt(Math.floor(r / 2));
    if (candidate > lo && candidate < high) return candidate;
  }
  if (lo.length >= MAX_KEY_LENGTH) return lo;
  const dashed = `${lo}-`;
  if (dashed < high) return dashed;
  const extended = extendKey(dashed);
  if (extended < high) return extended;
  return extendKey(lo);
}

/**
 * The key for a copy placed right after the sibling with `id`: before the
 * first sibling whose key sorts above the source's. Siblings with the
 * source's own key are passed over, since the copy sorts after them whatever
 * breaks the tie.
 */
export function keyAfter(siblings: readonly Sibling[], id: string): string {
  const sorted = [...siblings].sort(compareSiblings);
  const at = sorted.findIndex((sibling) => sibling.id === id);
  const source = at >= 0 ? sorted[at] : undefined;
  const low = source?.sortKey || DEFAULT_LOW;
  const next = at >= 0 ? sorted.slice(at + 1).find((sibling) => (sibling.sortKey ?? "") > low) : undefined;
  return keyBetween(low, next?.sortKey ?? null);
}

/** The name of a copy, at most 200 UTF-16 code units. */
export function copyName(name: string): string {
  if (name.length + COPY_SUFFIX.length <= MAX_NAME_LENGTH) return name + COPY_SUFFIX;
  const base = name.slice(0, MAX_NAME_LENGTH - COPY_SUFFIX.length).trimEnd() || "Item";
  return (base + COPY_SUFFIX).slice(0, MAX_NAME_LENGTH);
}
