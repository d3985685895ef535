// The words of the import dialogs: the limits, the counts line, the secrets line and the failure message.

export const IMPORT_LIMIT_BYTES = 10_485_760;
export const TOO_LARGE = "Import is larger than 10 MB.";
export const UNREADABLE = "This file could not be read.";

function counted(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

export interface PreviewCounts {
  requests: number;
  folders: number;
  variables: number;
  collections: readonly string[];
}

export function countsLine(counts: PreviewCounts): string {
  const parts: string[] = [];
  if (counts.requests > 0) parts.push(counted(counts.requests, "request"));
  if (counts.folders > 0) parts.push(counted(counts.folders, "folder"));
  if (counts.variables > 0) parts.push(counted(counts.variables, "variable"));
  const line = parts.join(", ");
  const collection = counts.collections[0];
  if (collection === undefined) return line;
  return line ? `${line} in ${collection}` : `in ${collection}`;
}

export function secretsLine(secrets: readonly string[]): string {
  return secrets.length === 0 ? "" : `Secrets are encrypted and not shown here: ${secrets.join(", ")}.`;
}

export function formatLabel(format: string): string {
  return format === "curl" ? "cURL" : "Postman collection";
}
