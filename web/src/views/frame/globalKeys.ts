// The keys that work anywhere in the window, as a pure decision from the key
// press and what the workbench holds at that moment.
import { COMMANDS, type CommandContext, type CommandId, type CommandKeys } from "./commands";

export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  /** The press comes from a text input, a text area or an editable element. */
  fromEditable: boolean;
}

export type KeyContext = CommandContext;

function keysMatch(keys: CommandKeys, press: KeyPress): boolean {
  const modifier = press.metaKey || press.ctrlKey;
  if (Boolean(keys.mod) !== modifier) return false;
  if (!keys.mod && press.fromEditable) return false;
  if (keys.shift !== undefined && keys.shift !== press.shiftKey) return false;
  return press.key.toLowerCase() === keys.key;
}

/**
 * Null when the key is not one of ours and keeps its default action;
 * otherwise the command to run (none when there is nothing to do) with the
 * default action suppressed.
 */
export function globalKeyCommand(press: KeyPress, context: KeyContext): { command: CommandId | null } | null {
  const matching = COMMANDS.filter((command) => command.keys !== null && keysMatch(command.keys, press));
  if (matching.length === 0) return null;
  return { command: matching.find((command) => command.available(context))?.id ?? null };
}

const NON_TEXT_INPUTS = new Set(["button", "checkbox", "color", "file", "image", "radio", "range", "reset", "submit"]);

export function isEditableTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  return target.isContentEditable || target.closest("[contenteditable]:not([contenteditable='false'])") !== null;
}
