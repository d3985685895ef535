// The words of the import dialogs: the limits, the counts line, the secrets line and the failure message.

export const IMPORT_LIMIT_BYTES = 10_485_760;
export const TOO_LARGE = "Import is larger than 10 MB.";
export const UNREADABLE = "This file could not be read.";
export const NOT_UTF8 = "This file is not UTF-8 text.";

function counted(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

export interface PreviewCounts {
  requests: number;
  folders: number;
  variables: number;
  environments?: number;
  history?: number;
  collections: readonly string[];
}

export function countsLine(counts: PreviewCounts): string {
  const parts: string[] = [];
  if (counts.requests > 0) parts.push(counted(counts.requests, "request"));
  if (counts.folders > 0) parts.push(counted(counts.folders, "folder"));
  if (counts.variables > 0) parts.push(counted(counts.variables, "variable"));
  const line = parts.join(", ");
  const collections = counts.collections.join(", ");
  const placed = collections === "" ? line : line ? `${line} in ${collections}` : `in ${collections}`;
  // Environments and recorded responses live beside the collections, not in them.
  const beside: string[] = [];
  if (counts.environments) beside.push(counted(counts.environments, "environment"));
  if (counts.history) beside.push(`${counted(counts.history, "recorded response")} in the history`);
  return [placed, ...beside].filter((part) => part !== "").join("; ");
}

export function secretsLine(secrets: readonly string[]): string {
  return secrets.length === 0 ? "" : `Secrets are encrypted and not shown here: ${secrets.join(", ")}.`;
}

/** What was read, as the importer names it ("OpenAPI 3.0.3 · 42 operations"). */
export function formatLabel(preview: { format: string; label?: string }): string {
  if (preview.label) return preview.label;
  return preview.format === "curl" ? "cURL" : "Postman collection";
}
