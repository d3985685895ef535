import { readFileSync } from "node:fs";
import { describe, expect, test } from "vitest";
import { COMMANDS, type CommandContext, type CommandKeys, commandsIn } from "../../src/views/frame/commands";
import { shortcutList } from "../../src/views/frame/shortcuts";

const SHORTCUTS = shortcutList(false);

function overlap(a: CommandKeys, b: CommandKeys): boolean {
  const shiftsMeet = a.shift === undefined || b.shift === undefined || a.shift === b.shift;
  return a.key === b.key && Boolean(a.mod) === Boolean(b.mod) && shiftsMeet;
}

const tabs: CommandContext["activeTab"][] = [
  null,
  { sending: false, cancelReady: false },
  { sending: true, cancelReady: false },
  { sending: true, cancelReady: true },
];
const contexts: CommandContext[] = tabs.flatMap((activeTab) =>
  [true, false].map((hasClosedTabs) => ({ activeTab, hasClosedTabs })),
);

describe("the command list", () => {
  test("no two commands share keys: where keys meet, the commands are never available at once", () => {
    const clashes: string[] = [];
    for (const [index, a] of COMMANDS.entries()) {
      for (const b of COMMANDS.slice(index + 1)) {
        if (!a.keys || !b.keys || !overlap(a.keys, b.keys)) continue;
        for (const context of contexts) {
          if (a.available(context) && b.available(context))
            clashes.push(`${a.id} and ${b.id} in ${JSON.stringify(context)}`);
        }
      }
    }
    expect(clashes).toEqual([]);
  });

  test("ids are unique, and every listed shortcut has keys of its own", () => {
    expect(new Set(COMMANDS.map((command) => command.id)).size).toBe(COMMANDS.length);
    expect(SHORTCUTS).toHaveLength(commandsIn("shortcuts").length);
    expect(new Set(SHORTCUTS.map((shortcut) => shortcut.keys)).size).toBe(SHORTCUTS.length);
  });

  test("the window menu's accelerators take none of the commands' keys", () => {
    const menu = readFileSync(new URL("../../../core/shell/gtk/menu.cpp", import.meta.url), "utf8");
    const taken = [...menu.matchAll(/"<Primary>(\w+)"/g)].map((match) => (match[1] ?? "").toLowerCase());
    expect(taken.length).toBeGreaterThan(0);
    const ours = COMMANDS.flatMap((command) => (command.keys?.mod ? [command.keys.key] : []));
    expect(taken.filter((key) => ours.includes(key))).toEqual([]);
  });
});
