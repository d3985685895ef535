// The keyboard shortcuts as the user is told about them, and how menus write
// a shortcut on each platform.
import { type CommandKeys, commandsIn } from "./commands";

export const SHORTCUTS_NOTE = "Ctrl does the same as ⌘.";

export type ShortcutPattern = CommandKeys;

function keyGlyph(key: string): string {
  return key.toLowerCase() === "enter" ? "↵" : key.toUpperCase();
}

/** "⇧⌘T" on macOS, "Shift+Ctrl+T" elsewhere. */
export function shortcutLabel({ mod = false, shift = false, key }: ShortcutPattern, mac: boolean): string {
  const shiftPart = shift ? (mac ? "⇧" : "Shift+") : "";
  const modPart = mod ? (mac ? "⌘" : "Ctrl+") : "";
  return `${shiftPart}${modPart}${keyGlyph(key)}`;
}

/** Written with the macOS signs everywhere; the note says Ctrl does the same. */
export const SHORTCUTS: ReadonlyArray<{ keys: string; action: string }> = commandsIn("shortcuts").flatMap((command) =>
  command.keys ? [{ keys: shortcutLabel(command.keys, true), action: command.label }] : [],
);

export function isMacAgent(userAgent: string): boolean {
  return userAgent.includes("Mac");
}
