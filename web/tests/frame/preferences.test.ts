import { describe, expect, test } from "vitest";
import { createAppearance } from "../../src/views/frame/appearance";
import {
  appearanceChoiceOf,
  clampSidebarWidth,
  readSidebarWidth,
  readSplit,
  resolveAppearance,
} from "../../src/views/frame/preferences";

function storageWith(entries: Record<string, string>) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    map,
  };
}

const refusing = {
  getItem: (): string | null => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
};

describe("appearance choice and resolution", () => {
  test.each([
    ["light", false, "light", "light"],
    ["dark", false, "dark", "dark"],
    ["system", true, "system", "dark"],
    ["system", false, "system", "light"],
    ["blue", true, "system", "dark"],
    ["", false, "system", "light"],
    [null, true, "system", "dark"],
  ] as const)("stored %j with a dark system %s reads as %s and shows %s", (stored, systemDark, choice, resolved) => {
    expect(appearanceChoiceOf(stored)).toBe(choice);
    expect(resolveAppearance(appearanceChoiceOf(stored), systemDark)).toBe(resolved);
  });
});

describe("sidebar width", () => {
  test.each([
    [null, 1440, 280],
    ["90", 1360, 200],
    ["5000", 1440, 576],
    ["280.6", 1440, 281],
    ["", 1440, 280],
    ["abc", 1440, 280],
    ["Infinity", 1440, 280],
    ["300", 400, 200],
  ])("stored %j on a %i-pixel window opens at %i", (stored, windowWidth, width) => {
    const storage = storageWith(stored === null ? {} : { "zembra-sidebar-width": stored });
    expect(readSidebarWidth(storage, windowWidth)).toBe(width);
  });

  test("unreadable storage gives the default", () => {
    expect(readSidebarWidth(refusing, 1440)).toBe(280);
  });

  test("a drag is clamped like a stored value", () => {
    expect(clampSidebarWidth(700, 1000)).toBe(400);
    expect(clampSidebarWidth(150.2, 1000)).toBe(200);
  });
});

describe("request and response split", () => {
  test.each([
    [null, 0.56],
    ["0.9", 0.72],
    ["0.1", 0.28],
    ["0.5", 0.5],
    ["abc", 0.56],
    ["", 0.56],
    ["NaN", 0.56],
  ])("stored %j opens the request pane at %d", (stored, share) => {
    const storage = storageWith(stored === null ? {} : { "zembra-split": stored });
    expect(readSplit(storage)).toBe(share);
  });
});

describe("the appearance service", () => {
  function fakeQuery(matches: boolean) {
    const listeners = new Set<() => void>();
    return {
      matches,
      addEventListener: (_: string, listener: () => void) => void listeners.add(listener),
      removeEventListener: (_: string, listener: () => void) => void listeners.delete(listener),
      flip(next: boolean) {
        this.matches = next;
        for (const listener of listeners) listener();
      },
      listeners,
    };
  }
  function fakeRoot() {
    const classes = new Set<string>();
    return {
      classList: { toggle: (name: string, on: boolean) => void (on ? classes.add(name) : classes.delete(name)) },
      style: { colorScheme: "" },
      classes,
    };
  }

  test("follows the system while the choice is system, and stores a new choice", () => {
    const storage = storageWith({ "zembra-appearance": "blue" });
    const query = fakeQuery(false);
    const root = fakeRoot();
    const service = createAppearance({ storage, darkQuery: query, root: root as unknown as HTMLElement });
    let told = 0;
    service.subscribe(() => {
      told += 1;
    });
    expect(service.get()).toEqual({ choice: "system", resolved: "light" });
    expect(root.style.colorScheme).toBe("light");

    query.flip(true);
    expect(service.get().resolved).toBe("dark");
    expect(root.classes.has("dark")).toBe(true);
    expect(root.style.colorScheme).toBe("dark");
    expect(told).toBe(1);

    service.update("light");
    expect(storage.map.get("zembra-appearance")).toBe("light");
    expect(root.classes.has("dark")).toBe(false);
    query.flip(false);
    query.flip(true);
    expect(service.get()).toEqual({ choice: "light", resolved: "light" });
    expect(told).toBe(2);

    service.update("light");
    expect(told).toBe(2);
    service.dispose();
    expect(query.listeners.size).toBe(0);
  });

  test("a storage that refuses both ways still applies the choice", () => {
    const root = fakeRoot();
    const service = createAppearance({ storage: refusing, darkQuery: null, root: root as unknown as HTMLElement });
    service.update("dark");
    expect(service.get()).toEqual({ choice: "dark", resolved: "dark" });
    expect(root.classes.has("dark")).toBe(true);
  });
});
