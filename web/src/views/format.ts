// Display forms of sizes, times and status codes, shared by the response
// viewer, the status bar and the history list.
import { reasonPhrase } from "../model/statusReasons";

const KIB = 1024;
const MIB = 1024 * 1024;

function finiteOrZero(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

export function formatSize(bytes: number): string {
  const size = Math.max(0, finiteOrZero(bytes));
  if (size < KIB) return `${Math.round(size)} B`;
  if (size < MIB) return `${(size / KIB).toFixed(1)} KB`;
  return `${(size / MIB).toFixed(1)} MB`;
}

export function formatTime(ms: number): string {
  return `${Math.max(0, Math.round(finiteOrZero(ms)))} ms`;
}

/** A status of 0 marks an exchange the core refused to complete. */
export function formatStatus(status: number): string {
  return status > 0 ? String(status) : "Blocked";
}

/** "200 OK"; a code without a registered phrase reads as the number alone. */
export function statusWithReason(status: number): string {
  const reason = reasonPhrase(status);
  return status > 0 && reason !== "" ? `${status} ${reason}` : formatStatus(status);
}

/** Milliseconds with two decimals: a loopback exchange takes well under one. */
export function formatPreciseTime(ms: number): string {
  return `${Math.max(0, finiteOrZero(ms)).toFixed(2)} ms`;
}

export function summaryLine(status: number, timeMs: number, sizeBytes: number): string {
  if (status === 0) return "Blocked";
  return [formatStatus(status), formatTime(timeMs), formatSize(sizeBytes)].join(" · ");
}

export type StatusTone = "success" | "info" | "warning" | "danger";

export function statusTone(status: number): StatusTone {
  if (status >= 200 && status <= 299) return "success";
  if (status >= 300 && status <= 399) return "info";
  if (status >= 400 && status <= 499) return "warning";
  return "danger";
}

/** Text colour classes for each tone, light and dark. */
export const TONE_TEXT: Record<StatusTone, string> = {
  success: "text-emerald-600 dark:text-emerald-400",
  info: "text-sky-600 dark:text-sky-400",
  warning: "text-amber-600 dark:text-amber-400",
  danger: "text-red-600 dark:text-red-400",
};

/** Badge classes (tinted background) for each tone. */
export const TONE_BADGE: Record<StatusTone, string> = {
  success: "bg-emerald-500/15 text-emerald-700 dark:text-emerald-300",
  info: "bg-sky-500/15 text-sky-700 dark:text-sky-300",
  warning: "bg-amber-500/15 text-amber-700 dark:text-amber-300",
  danger: "bg-red-500/15 text-red-700 dark:text-red-300",
};
