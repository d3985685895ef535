// The keys that work anywhere in the window, as a pure decision from the key
// press and what the workbench holds at that moment.

export type GlobalCommand =
  | "toggle-palette"
  | "send"
  | "cancel"
  | "save"
  | "focus-url"
  | "new-request"
  | "reopen-tab"
  | "close-tab"
  | "shortcuts";

export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  /** The press comes from a text input, a text area or an editable element. */
  fromEditable: boolean;
}

export interface KeyContext {
  activeTab: { sending: boolean; cancelReady: boolean } | null;
  hasClosedTabs: boolean;
}

/**
 * Null when the key is not one of ours and keeps its default action;
 * otherwise the command to run (none when there is nothing to do) with the
 * default action suppressed.
 */
export function globalKeyCommand(press: KeyPress, context: KeyContext): { command: GlobalCommand | null } | null {
  const modifier = press.metaKey || press.ctrlKey;
  if (!modifier) {
    if (press.key === "?" && !press.fromEditable) return { command: "shortcuts" };
    return null;
  }
  const key = press.key.toLowerCase();
  switch (key) {
    case "k":
      return { command: "toggle-palette" };
    case "enter": {
      const tab = context.activeTab;
      return { command: tab?.sending && tab.cancelReady ? "cancel" : "send" };
    }
    case "s":
      return { command: "save" };
    case "l":
      return { command: "focus-url" };
    case "t":
      if (!press.shiftKey) return { command: "new-request" };
      return { command: context.hasClosedTabs ? "reopen-tab" : null };
    case "w":
      return { command: context.activeTab ? "close-tab" : null };
    default:
      return null;
  }
}

const NON_TEXT_INPUTS = new Set(["button", "checkbox", "color", "file", "image", "radio", "range", "reset", "submit"]);

export function isEditableTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  return target.isContentEditable || target.closest("[contenteditable]:not([contenteditable='false'])") !== null;
}
