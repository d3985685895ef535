// Whether a request carries a secret value anywhere, for the core's rule that
// such a request never follows a redirect to another origin.
import type { Header } from "../model/bridgeRecords";

export interface RequestParts {
  url: string;
  headers: readonly Header[];
  body: string | null;
}

export function carriesSecret(request: RequestParts, secrets: readonly string[]): boolean {
  const parts = [request.url, request.body ?? "", ...request.headers.flatMap((header) => [header.name, header.value])];
  return secrets.some((secret) => secret !== "" && parts.some((part) => part.includes(secret)));
}
