// The history list: which entries are shown, how they are grouped by day and
// how a URL is split into the main text and a muted host.
import { methodShown } from "../../model/websocket";
import type { HistoryEntry } from "../../model/documents";

export type HistoryRow = { kind: "day"; label: string } | { kind: "entry"; entry: HistoryEntry };

export function ownHistory(history: readonly HistoryEntry[], workspaceId: string, userId: string): HistoryEntry[] {
  return history.filter((entry) => entry.workspaceId === workspaceId && entry.userId === userId);
}

export function queryWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

/** Every word must occur in "method url status", lower-cased; a failed send is found by its error too. */
export function matchesWords(entry: HistoryEntry, words: readonly string[]): boolean {
  if (words.length === 0) return true;
  const failure = entry.error ? ` failed ${entry.error.message}` : "";
  const sent = entry.sentUrl ? ` ${entry.sentUrl}` : "";
  const text = `${methodShown(entry.snapshot)} ${entry.snapshot.url} ${entry.status}${sent}${failure}`.toLowerCase();
  return words.every((word) => text.includes(word));
}

const DAY_MS = 86_400_000;
const dayMonth = new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "short" });
const dayMonthYear = new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "short", year: "numeric" });

function localMidnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

export function dayLabel(at: string | undefined, now: Date): string {
  const time = at ? Date.parse(at) : Number.NaN;
  if (Number.isNaN(time)) return "Earlier";
  const day = new Date(time);
  // Rounding absorbs the hour that daylight saving adds or removes.
  const days = Math.round((localMidnight(now) - localMidnight(day)) / DAY_MS);
  if (days <= 0) return "Today";
  if (days === 1) return "Yesterday";
  return day.getFullYear() === now.getFullYear() ? dayMonth.format(day) : dayMonthYear.format(day);
}

export function historyRows(entries: readonly HistoryEntry[], now: Date): HistoryRow[] {
  const rows: HistoryRow[] = [];
  let previous: string | null = null;
  for (const entry of entries) {
    const label = dayLabel(entry.at, now);
    if (label !== previous) rows.push({ kind: "day", label });
    previous = label;
    rows.push({ kind: "entry", entry });
  }
  return rows;
}

export interface UrlParts {
  main: string;
  /** Empty when no host is shown. */
  host: string;
}

export function splitUrl(url: string): UrlParts {
  const trimmed = url.trim();
  const rest = trimmed.replace(/^[A-Za-z0-9+.-]+:\/\//, "");
  const cut = rest.search(/[/?]/);
  const before = cut < 0 ? rest : rest.slice(0, cut);
  const after = cut < 0 ? "" : rest.slice(cut);
  if (after === "" || after === "/") return { main: before || trimmed, host: "" };
  return { main: after, host: before };
}

/** The history list shows redirects muted rather than in the viewer's blue. */
export type HistoryTone = "success" | "muted" | "warning" | "danger";

export function historyTone(status: number): HistoryTone {
  if (status >= 200 && status <= 299) return "success";
  if (status >= 300 && status <= 399) return "muted";
  if (status >= 400 && status <= 499) return "warning";
  return "danger";
}
