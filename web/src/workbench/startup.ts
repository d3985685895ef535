// The start sequence: Load and the account check side by side, then either
// the loaded workspace or what the failure screen shows.
import { hasCode, messageOf } from "../native/errors";
import type { LoadedSnapshot } from "./persistence";

export const FAILURE_TITLE = "Your saved work could not be opened";
const LOCKED_TEXT =
  "Your collections are safe, but this computer’s keychain did not unlock the secrets saved with them. Unlock the keychain and try again.";
const OTHER_TEXT = "Nothing was changed or deleted.";

export interface StartChoice {
  label: string;
  dropLocked: boolean;
}

export interface FailureScreen {
  title: string;
  text: string;
  /** The failure's own message, shown small and monospaced. */
  message: string;
  choices: StartChoice[];
}

export type StartResult<A> =
  { ok: true; loaded: LoadedSnapshot; account: A | null } | { ok: false; screen: FailureScreen };

export interface StartDeps<A> {
  load: (dropLocked: boolean) => Promise<LoadedSnapshot>;
  /** Never fails the start: a failed check counts as no account. */
  checkAccount: () => Promise<A | null>;
}

export function failureScreenOf(failure: unknown): FailureScreen {
  const locked = hasCode(failure, "locked");
  const choices: StartChoice[] = [{ label: "Try again", dropLocked: false }];
  if (locked) choices.push({ label: "Remove saved secrets and open", dropLocked: true });
  return {
    title: FAILURE_TITLE,
    text: locked ? LOCKED_TEXT : OTHER_TEXT,
    message: messageOf(failure),
    choices,
  };
}

export async function runStart<A>(deps: StartDeps<A>, dropLocked: boolean): Promise<StartResult<A>> {
  const [loaded, account] = await Promise.allSettled([deps.load(dropLocked), deps.checkAccount()]);
  if (loaded.status === "rejected") return { ok: false, screen: failureScreenOf(loaded.reason) };
  return { ok: true, loaded: loaded.value, account: account.status === "fulfilled" ? account.value : null };
}
