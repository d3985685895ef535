// The keyboard shortcuts as the user is told about them, and how menus write
// a shortcut on each platform.
import { type CommandKeys, commandsIn } from "./commands";

/** Said beside the list on macOS, where the list is written with ⌘. */
export const SHORTCUTS_NOTE = "Ctrl does the same as ⌘.";

export type ShortcutPattern = CommandKeys;

function keyGlyph(key: string, mac: boolean): string {
  if (key.toLowerCase() === "enter") return mac ? "↵" : "Enter";
  return key.toUpperCase();
}

/** "⇧⌘T" on macOS, "Shift+Ctrl+T" elsewhere. */
export function shortcutLabel({ mod = false, shift = false, key }: ShortcutPattern, mac: boolean): string {
  const shiftPart = shift ? (mac ? "⇧" : "Shift+") : "";
  const modPart = mod ? (mac ? "⌘" : "Ctrl+") : "";
  return `${shiftPart}${modPart}${keyGlyph(key, mac)}`;
}

/** The shortcut list written for the platform: "⌘S" on macOS, "Ctrl+S" elsewhere. */
export function shortcutList(mac: boolean): ReadonlyArray<{ keys: string; action: string }> {
  return commandsIn("shortcuts").flatMap((command) =>
    command.keys ? [{ keys: shortcutLabel(command.keys, mac), action: command.label }] : [],
  );
}

export function isMacAgent(userAgent: string): boolean {
  return userAgent.includes("Mac");
}
