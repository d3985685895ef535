// The keyboard shortcuts as the user is told about them, and how menus write
// a shortcut on each platform.

export const SHORTCUTS_NOTE = "Ctrl does the same as ⌘.";

export const SHORTCUTS: ReadonlyArray<{ keys: string; action: string }> = [
  { keys: "⌘↵", action: "Send" },
  { keys: "⌘S", action: "Save" },
  { keys: "⌘K", action: "Search" },
  { keys: "⌘L", action: "Focus URL" },
  { keys: "⌘T", action: "New request" },
  { keys: "⌘W", action: "Close tab" },
  { keys: "⇧⌘T", action: "Reopen closed tab" },
  { keys: "?", action: "Shortcuts" },
];

export interface ShortcutPattern {
  mod?: boolean;
  shift?: boolean;
  key: string;
}

/** "⇧⌘T" on macOS, "Shift+Ctrl+T" elsewhere. */
export function shortcutLabel({ mod = false, shift = false, key }: ShortcutPattern, mac: boolean): string {
  const shiftPart = shift ? (mac ? "⇧" : "Shift+") : "";
  const modPart = mod ? (mac ? "⌘" : "Ctrl+") : "";
  return `${shiftPart}${modPart}${key}`;
}

export function isMacAgent(userAgent: string): boolean {
  return userAgent.includes("Mac");
}
