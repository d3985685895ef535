// The interface's one vocabulary for failures: the codes the core sends, the
// NativeError every failed call becomes, and the one rule for reading the
// message and code of whatever was thrown.

export const FALLBACK_MESSAGE = "Something went wrong.";
export const CANCELLED_MESSAGE = "The request was cancelled.";

/**
 * The codes of the core's error records: a send's, Load's and Save's, the
 * account client's and those of the account service the interface reacts to,
 * and "native" for a failure that carries no code. The account service may
 * send other codes; they pass through as they come.
 */
export type NativeCode =
  | "cancelled"
  | "too_many_redirects"
  | "timeout"
  | "upstream"
  | "response_too_large"
  | "storage"
  | "locked"
  | "document_too_large"
  | "unreachable"
  | "error"
  | "keychain"
  | "unauthenticated"
  | "invalid_code"
  | "expired_code"
  | "too_many_attempts"
  | "oauth2"
  | "native";

export class NativeError extends Error {
  readonly code: NativeCode | (string & Record<never, never>);
  constructor(code: NativeCode | (string & Record<never, never>), message: string) {
    super(message);
    this.name = "NativeError";
    this.code = code;
  }
}

/** A member of a record that is non-empty text, else "". */
export function textOf(value: unknown, name: string): string {
  if (typeof value !== "object" || value === null) return "";
  const member = (value as Record<string, unknown>)[name];
  return typeof member === "string" ? member : "";
}

/** What a failure shows: its own message when it has one, else the fallback. */
export function messageOf(failure: unknown, fallback = FALLBACK_MESSAGE): string {
  return textOf(failure, "message") || fallback;
}

/** A failure's code, or "" when it carries none. */
export function codeOf(failure: unknown): string {
  return textOf(failure, "code");
}

/** The failure carries one of these codes. */
export function hasCode(failure: unknown, ...codes: readonly NativeCode[]): boolean {
  const code = codeOf(failure);
  return (codes as readonly string[]).includes(code);
}
