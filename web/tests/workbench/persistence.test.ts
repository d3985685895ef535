import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { NativeError } from "../../src/native/errors";
import type { Workspace } from "../../src/model/bridgeRecords";
import {
  loadedSnapshotOf,
  loadWorkspace,
  type SavedSnapshot,
  savedSnapshotOf,
  saveStatusText,
  workspaceRecordOf,
} from "../../src/workbench/persistence";
import { PANEL_KEY, readPanelOpen, writePanelOpen } from "../../src/native/storage";
import { SAMPLE_BASE_URL, sampleWorkspace } from "../../src/workbench/sample";
import { createSaveQueue } from "../../src/workbench/saveQueue";
import { failureScreenOf, runStart } from "../../src/workbench/startup";
import { emptyWorkspace, fakeNative } from "./fakeNative";
import { stateWith, tabFor } from "./fixtures";

function snapshot(url: string): SavedSnapshot {
  return {
    ...savedSnapshotOf(stateWith({ tabs: [tabFor("tab_1", undefined, { draft: { ...tabFor("x").draft, url } })] })),
  };
}

describe("save queue", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("ten changes within 100 ms give at most two Saves, the last with the final state", async () => {
    const native = fakeNative();
    const saveWorkspace = createSaveQueue(native.call).save;
    const completions = new Set<Promise<void>>();
    for (let i = 1; i <= 10; i += 1) {
      completions.add(saveWorkspace(snapshot("x".repeat(i))));
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(1000);
    expect(native.saves.length).toBeLessThanOrEqual(2);
    expect(native.saves.at(-1)?.tabs[0]?.draft.url).toBe("x".repeat(10));
    expect(completions.size).toBe(1);
    await expect([...completions][0]).resolves.toBeUndefined();
  });

  test("one Save at a time, 250 ms apart, and the loop ends when the slot is empty", async () => {
    const native = fakeNative();
    native.saveAnswer = "manual";
    const saveWorkspace = createSaveQueue(native.call).save;
    const first = saveWorkspace(snapshot("a"));
    saveWorkspace(snapshot("b"));
    expect(native.saves).toHaveLength(1);
    native.finishSave();
    await vi.advanceTimersByTimeAsync(249);
    expect(native.saves).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(native.saves.map((s) => s.tabs[0]?.draft.url)).toEqual(["a", "b"]);
    native.finishSave();
    await vi.advanceTimersByTimeAsync(250);
    await expect(first).resolves.toBeUndefined();
    const next = saveWorkspace(snapshot("c"));
    expect(next).not.toBe(first);
    expect(native.saves).toHaveLength(3);
  });

  test("a failing Save ends the loop; the snapshot left waiting is saved by the next change's loop", async () => {
    const native = fakeNative();
    native.saveAnswer = "manual";
    const saveWorkspace = createSaveQueue(native.call).save;
    const failing = saveWorkspace(snapshot("a"));
    saveWorkspace(snapshot("b"));
    native.finishSave(new NativeError("storage", "The disk is full."));
    await expect(failing).rejects.toThrow("The disk is full.");
    expect(native.saves).toHaveLength(1);
    native.saveAnswer = "immediate";
    const retry = saveWorkspace(snapshot("c"));
    await vi.advanceTimersByTimeAsync(300);
    await expect(retry).resolves.toBeUndefined();
    expect(native.saves.map((s) => s.tabs[0]?.draft.url)).toEqual(["a", "c"]);
  });
});

describe("flushing the save queue before the window closes", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("a snapshot waiting out the pause is saved at once, asked to outlive the page", async () => {
    const native = fakeNative();
    const queue = createSaveQueue(native.call);
    void queue.save(snapshot("X"));
    await vi.advanceTimersByTimeAsync(60);
    void queue.save(snapshot("XY"));
    expect(native.saves).toHaveLength(1);
    const flushed = queue.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(native.saves.map((s) => s.tabs[0]?.draft.url)).toEqual(["X", "XY"]);
    expect(native.keepalive).toEqual([false, true]);
    await expect(flushed).resolves.toBeUndefined();
  });

  test("a Save in flight is waited for, and what came after it follows without a pause", async () => {
    const native = fakeNative();
    native.saveAnswer = "manual";
    const queue = createSaveQueue(native.call);
    void queue.save(snapshot("a"));
    void queue.save(snapshot("ab"));
    let settled = false;
    const flushed = queue.flush().then(() => {
      settled = true;
    });
    native.finishSave();
    await vi.advanceTimersByTimeAsync(0);
    expect(native.saves.map((s) => s.tabs[0]?.draft.url)).toEqual(["a", "ab"]);
    expect(settled).toBe(false);
    native.finishSave();
    await flushed;
    expect(settled).toBe(true);
  });

  test("with nothing waiting it settles at once; a final Save that fails fails the flush", async () => {
    const native = fakeNative();
    const queue = createSaveQueue(native.call);
    await expect(queue.flush()).resolves.toBeUndefined();
    expect(native.saves).toEqual([]);
    native.saveFailure = new NativeError("storage", "The disk is full.");
    const failing = queue.save(snapshot("a"));
    await expect(failing).rejects.toThrow("The disk is full.");
    await expect(queue.flush()).resolves.toBeUndefined();
    void queue.save(snapshot("b")).catch(() => undefined);
    await expect(queue.flush()).rejects.toThrow("The disk is full.");
  });
});

describe("exchange records", () => {
  test("the saved snapshot keeps only the stored part of each tab, and meta reads its defaults", () => {
    const state = stateWith({
      tabs: [tabFor("tab_1", undefined, { sending: true, dirty: true, error: { message: "m", code: "c" } })],
      activeTabId: "tab_1",
      environmentId: "env_1",
      samplesSeeded: true,
    });
    const record = workspaceRecordOf(savedSnapshotOf(state));
    expect(Object.keys(record.tabs[0] ?? {}).sort()).toEqual(["dirty", "draft", "id", "name"]);
    expect(record.meta).toEqual({ samplesSeeded: true, activeTabId: "tab_1", environmentId: "env_1" });
    expect(workspaceRecordOf(savedSnapshotOf(stateWith())).meta).toEqual({
      samplesSeeded: false,
      activeTabId: null,
      environmentId: "",
    });
  });

  test.each<[string, Workspace["meta"], [boolean, string | null, string]]>([
    ["a null meta reads as never seeded, no tab, no environment", null, [false, null, ""]],
    ["a partial meta", { activeTabId: "tab_3" }, [false, "tab_3", ""]],
    ["a full meta", { samplesSeeded: true, activeTabId: null, environmentId: "e" }, [true, null, "e"]],
  ])("%s", (_name, meta, [seeded, active, environment]) => {
    const loaded = loadedSnapshotOf({ ...emptyWorkspace(), meta });
    expect([loaded.samplesSeeded, loaded.previousActiveTabId, loaded.previousEnvironmentId]).toEqual([
      seeded,
      active,
      environment,
    ]);
  });

  test("stored tabs without a draft are left behind", () => {
    const good = { id: "tab_1", name: "a", dirty: false, draft: tabFor("x").draft };
    const tabs = [good, { id: "tab_2", name: "b", dirty: false }, null, "tab_3"] as unknown as Workspace["tabs"];
    expect(loadedSnapshotOf({ ...emptyWorkspace(), tabs }).previousTabs).toEqual([good]);
  });

  test("missing lists from the core read as empty, and Load is asked with the flag", async () => {
    const native = fakeNative();
    native.workspace = { meta: null } as unknown as Workspace;
    const spy = vi.fn(native.call);
    const loaded = await loadWorkspace(spy as typeof native.call, true);
    expect(spy).toHaveBeenCalledWith("Load", [true]);
    expect(loaded.requests).toEqual([]);
    expect(loaded.previousTabs).toEqual([]);
  });
});

test.each([
  [null, "Saved on this computer"],
  ["ok", "Saved on this computer"],
  ["error", "Not saved"],
] as const)("status line for %s", (lastSave, text) => {
  expect(saveStatusText(lastSave)).toBe(text);
});

test("a save that left one document out names it in the status line", () => {
  const warning = "\u201cBig\u201d is larger than 16 MB and cannot be saved.";
  expect(saveStatusText("error", warning)).toBe(warning);
});

describe("start sequence", () => {
  test.each([
    [
      "locked",
      "Your collections are safe, but this computer’s keychain did not unlock the secrets saved with them. Unlock the keychain and try again.",
      ["Try again", "Remove saved secrets and open"],
    ],
    ["storage", "Nothing was changed or deleted.", ["Try again"]],
  ])("a %s failure", (code, text, labels) => {
    const screen = failureScreenOf(new NativeError(code, "the keychain is locked"));
    expect(screen).toMatchObject({
      title: "Your saved work could not be opened",
      text,
      message: "the keychain is locked",
    });
    expect(screen.choices.map((c) => c.label)).toEqual(labels);
    expect(screen.choices.map((c) => c.dropLocked)).toEqual(labels.map((l) => l.startsWith("Remove")));
  });

  test("a failure without a message", () => {
    expect(failureScreenOf(undefined).message).toBe("Something went wrong.");
  });

  test("the account check runs beside Load and never fails the start", async () => {
    const loaded = loadedSnapshotOf(emptyWorkspace());
    const result = await runStart(
      { load: async () => loaded, checkAccount: () => Promise.reject(new Error("offline")) },
      false,
    );
    expect(result).toEqual({ ok: true, loaded, account: null });
  });
});

describe("panel preference", () => {
  test.each<[string, Pick<Storage, "getItem"> | null, boolean]>([
    ["0 means closed", { getItem: () => "0" }, false],
    ["1 means open", { getItem: () => "1" }, true],
    ["a missing key means open", { getItem: () => null }, true],
    ["no storage means open", null, true],
    [
      "unreadable storage means open",
      {
        getItem: () => {
          throw new Error("denied");
        },
      },
      true,
    ],
  ])("%s", (_name, storage, open) => {
    expect(readPanelOpen(storage)).toBe(open);
  });

  test("writes 0 and 1, and a failing write is ignored", () => {
    const written: Array<[string, string]> = [];
    writePanelOpen({ setItem: (k, v) => written.push([k, v]) }, false);
    writePanelOpen({ setItem: (k, v) => written.push([k, v]) }, true);
    expect(written).toEqual([
      [PANEL_KEY, "0"],
      [PANEL_KEY, "1"],
    ]);
    expect(() =>
      writePanelOpen(
        {
          setItem: () => {
            throw new Error("full");
          },
        },
        true,
      ),
    ).not.toThrow();
  });
});

describe("sample workspace", () => {
  test("documents, keys and the JSON body", () => {
    const sample = sampleWorkspace("guest");
    expect(sample.collection).toEqual({
      id: "seed_col_guest",
      workspaceId: "guest",
      name: "Getting started",
      sortKey: "a",
      variables: [],
      seeded: true,
    });
    expect(sample.environment.variables).toEqual([
      { key: "baseUrl", value: SAMPLE_BASE_URL, enabled: true, secret: false },
    ]);
    expect(sample.requests.map((r) => [r.id, r.name, r.method, r.url, r.sortKey])).toEqual([
      ["seed_get_guest", "List users", "GET", "{{baseUrl}}/users", "a"],
      ["seed_post_guest", "Create a post", "POST", "{{baseUrl}}/posts", "b"],
      ["seed_headers_guest", "Get a post", "GET", "https://jsonplaceholder.typicode.com/posts/1", "c"],
    ]);
    expect(sample.requests[1]?.body.content).toBe(
      '{\n  "title": "Hello from Zembra",\n  "body": "My first POST request",\n  "userId": 1\n}',
    );
    expect(sample.requests[1]?.headers).toEqual([{ key: "Content-Type", value: "application/json", enabled: true }]);
    expect(sample.requests.every((r) => r.seeded && r.formatVersion === 1 && r.collectionId === "seed_col_guest")).toBe(
      true,
    );
  });
});
