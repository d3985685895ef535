// The flag that the welcome screen has been passed.
import { readText, writeText } from "../views/frame/preferences";

export const WELCOMED_KEY = "zembra-welcomed";

export function readWelcomed(storage: Pick<Storage, "getItem"> | null): boolean {
  return readText(storage, WELCOMED_KEY) === "1";
}

export function writeWelcomed(storage: Pick<Storage, "setItem"> | null): void {
  writeText(storage, WELCOMED_KEY, "1");
}
