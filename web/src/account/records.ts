// The account records as they cross the bridge, checked on arrival: the page
// trusts nothing it did not make itself.
import type { Challenge, User } from "../model/bridgeRecords";
import { NativeError } from "../native/errors";

const UNREADABLE = new NativeError("error", "Zembra is not answering right now. Try again in a minute.");

function text(record: Record<string, unknown>, key: string): string | null {
  const value = record[key];
  return typeof value === "string" ? value : null;
}

/** A user, null for nothing, or undefined when the value is not a user record. */
export function userOf(value: unknown): User | null | undefined {
  if (value === null) return null;
  if (typeof value !== "object" || Array.isArray(value)) return undefined;
  const record = value as Record<string, unknown>;
  const id = text(record, "id");
  if (!id) return undefined;
  return { id, name: text(record, "name") ?? "", email: text(record, "email") ?? "" };
}

export function requireUser(value: unknown): User {
  const user = userOf(value);
  if (!user) throw UNREADABLE;
  return user;
}

export function requireChallenge(value: unknown): Challenge {
  if (typeof value !== "object" || value === null) throw UNREADABLE;
  const record = value as Record<string, unknown>;
  const challengeId = text(record, "challengeId");
  const wait = record.resendAfterS;
  if (!challengeId) throw UNREADABLE;
  const resendAfterS = typeof wait === "number" && Number.isFinite(wait) && wait > 0 ? Math.ceil(wait) : 0;
  return { challengeId, resendAfterS };
}

/** The badge letter: the name's first character, else the email's, in upper case. */
export function initialOf(user: User): string {
  const source = user.name !== "" ? user.name : user.email;
  return Array.from(source)[0]?.toUpperCase() ?? "";
}
