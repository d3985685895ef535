// The authorisation types the editor offers, in order, with their labels.
import type { AuthType } from "../../model/documents";

export const AUTH_TYPES: ReadonlyArray<{ type: AuthType; label: string }> = [
  { type: "inherit", label: "Inherit from parent" },
  { type: "none", label: "No auth" },
  { type: "bearer", label: "Bearer" },
  { type: "basic", label: "Basic" },
  { type: "apikey", label: "API key" },
  { type: "oauth2", label: "OAuth 2.0" },
  { type: "digest", label: "Digest" },
  { type: "ntlm", label: "NTLM" },
  { type: "awsv4", label: "AWS Signature" },
];

export function authLabel(type: AuthType): string {
  return AUTH_TYPES.find((entry) => entry.type === type)?.label ?? type;
}
