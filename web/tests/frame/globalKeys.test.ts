import { describe, expect, test } from "vitest";
import { globalKeyCommand, type KeyContext, type KeyPress } from "../../src/views/frame/globalKeys";
import { shortcutLabel } from "../../src/views/frame/shortcuts";
import { windowTitle } from "../../src/views/frame/windowTitle";

const press = (key: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  key,
  metaKey: false,
  ctrlKey: false,
  shiftKey: false,
  fromEditable: false,
  ...extra,
});
const idle: KeyContext = { activeTab: { sending: false, cancelReady: false }, hasClosedTabs: true };
const cancellable: KeyContext = { activeTab: { sending: true, cancelReady: true }, hasClosedTabs: true };
const justStarted: KeyContext = { activeTab: { sending: true, cancelReady: false }, hasClosedTabs: true };
const empty: KeyContext = { activeTab: null, hasClosedTabs: false };

describe("global keys", () => {
  test.each([
    ["? outside a field opens the shortcuts", press("?"), idle, "shortcuts"],
    ["Ctrl+K toggles quick open", press("k", { ctrlKey: true }), idle, "toggle-palette"],
    ["⌘K toggles quick open", press("K", { metaKey: true }), idle, "toggle-palette"],
    ["Ctrl+K works inside a field", press("k", { ctrlKey: true, fromEditable: true }), idle, "toggle-palette"],
    ["Ctrl+Enter sends an idle tab", press("Enter", { ctrlKey: true }), idle, "send"],
    ["Ctrl+Enter cancels a cancellable send", press("Enter", { ctrlKey: true }), cancellable, "cancel"],
    ["Ctrl+Enter before cancel is offered sends", press("Enter", { ctrlKey: true }), justStarted, "send"],
    ["⌘S saves from a field", press("s", { metaKey: true, fromEditable: true }), idle, "save"],
    ["Ctrl+L focuses the URL", press("L", { ctrlKey: true }), idle, "focus-url"],
    ["Ctrl+T opens a new request", press("t", { ctrlKey: true }), idle, "new-request"],
    ["Ctrl+Shift+T reopens", press("T", { ctrlKey: true, shiftKey: true }), idle, "reopen-tab"],
    ["Ctrl+W closes the tab", press("w", { ctrlKey: true }), idle, "close-tab"],
  ] as const)("%s", (_, key, context, command) => {
    expect(globalKeyCommand(key, context)).toEqual({ command });
  });

  test.each([
    ["Ctrl+Shift+T with nothing closed", press("T", { ctrlKey: true, shiftKey: true }), empty],
    ["Ctrl+W without an active tab", press("w", { ctrlKey: true }), empty],
  ] as const)("%s is swallowed and does nothing", (_, key, context) => {
    expect(globalKeyCommand(key, context)).toEqual({ command: null });
  });

  test.each([
    ["? inside the URL field types a question mark", press("?", { fromEditable: true })],
    ["a plain letter", press("k")],
    ["Ctrl+B", press("b", { ctrlKey: true })],
    ["Enter without a modifier", press("Enter")],
  ] as const)("%s is left alone", (_, key) => {
    expect(globalKeyCommand(key, idle)).toBeNull();
  });
});

describe("shortcut labels and the window title", () => {
  test.each([
    [{ mod: true, shift: true, key: "T" }, true, "⇧⌘T"],
    [{ mod: true, key: "W" }, true, "⌘W"],
    [{ mod: true, shift: true, key: "T" }, false, "Shift+Ctrl+T"],
    [{ mod: true, key: "W" }, false, "Ctrl+W"],
  ])("%j on macOS %s reads %s", (pattern, mac, label) => {
    expect(shortcutLabel(pattern, mac)).toBe(label);
  });

  test.each([
    ["List users", "List users · Zembra"],
    [null, "Zembra"],
  ])("tab %j gives %s", (name, title) => {
    expect(windowTitle(name)).toBe(title);
  });
});
