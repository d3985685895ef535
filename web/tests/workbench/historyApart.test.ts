// The history read after the first drawing, against the real core: until it
// is read, saves keep the stored entries (the page never saves a half-read
// workspace as whole), the entries added meanwhile are merged in and saved
// once it arrives (at the latest when the window closes), and showing the
// history reads it at once.
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import type { Workspace } from "../../src/model/bridgeRecords";
import type { HistoryEntry } from "../../src/model/documents";
import { makeCallNative } from "../../src/native/callNative";
import type { Notice } from "../../src/workbench/notices";
import { initialState } from "../../src/workbench/state";
import { createWorkbench } from "../../src/workbench/workbench";
import { Core } from "../interchange/wire";
import { collection, historyEntry, request } from "./fixtures";

const core = new Core();
beforeAll(() => core.start(), 20_000);
afterAll(() => core.stop());

const at = (hour: number) => new Date(Date.UTC(2026, 0, 1, hour)).toISOString();
const stored: HistoryEntry[] = [historyEntry("his_2", { at: at(2) }), historyEntry("his_1", { at: at(1) })];

beforeEach(async () => {
  const workspace: Workspace = {
    collections: [collection("col_1")],
    folders: [],
    requests: [request("req_1", { collectionId: "col_1" })],
    environments: [],
    history: stored,
    globals: [],
    tabs: [],
    meta: { samplesSeeded: true, activeTabId: null, environmentId: "" },
  };
  await core.call("Load", [false]);
  await core.call("Save", [workspace]);
});

/** A workbench on the real core whose idle moment comes when the test says. */
async function started() {
  let idle: (() => void) | null = null;
  const notices: Notice[] = [];
  const workbench = createWorkbench(
    {
      native: makeCallNative(() => core.transport()),
      notify: (notice) => notices.push(notice),
      readers: {
        parseCurl: () => ({ ok: false, message: "no" }),
        importLocally: () => Promise.reject(new Error("no importer")),
        readEnvironmentFile: () => {
          throw new Error("no reader");
        },
      },
      checkAccount: async () => null,
      storage: null,
      whenIdle: (work) => {
        idle = work;
        return () => {
          idle = null;
        };
      },
    },
    initialState(true),
  );
  expect((await workbench.start()).ok).toBe(true);
  const state = () => workbench.store.getState();
  /** Resolves once the history has been read and merged. */
  const read = () => until(() => !state().historyPending);
  return { workbench, state, notices, read, idle: () => idle?.() };
}

async function until(holds: () => boolean): Promise<void> {
  for (let tries = 0; !holds() && tries < 300; tries += 1) await new Promise((resolve) => setTimeout(resolve, 10));
  expect(holds()).toBe(true);
}

const storedHistoryIds = async () => (await core.call("LoadHistory", [])).map((entry) => entry.id);

describe("the history read apart", () => {
  test("saves before it is read keep the stored entries; entries sent meanwhile are merged and saved with it, on closing too", async () => {
    const { workbench, state, read, idle } = await started();
    expect(state()).toMatchObject({ historyPending: true, history: [] });
    expect(state().requests.map((r) => r.id)).toEqual(["req_1"]);

    // A change before the history is read is saved without touching the stored entries.
    workbench.operations.renameRequest("req_1", "Renamed");
    await until(() => state().lastSave === "ok");
    expect(await storedHistoryIds()).toEqual(["his_2", "his_1"]);
    const reloaded = await core.call("Load", [false]);
    expect(reloaded.requests.map((r) => r.name)).toEqual(["Renamed"]);
    expect(reloaded.history).toBeUndefined();

    // An entry of its own, then the window closes before the page was idle: the history is read, merged and saved.
    workbench.store.dispatch({
      type: "import-apply",
      collections: [],
      folders: [],
      requests: [],
      environments: [],
      history: [historyEntry("his_new", { at: at(3) })],
    });
    expect(await workbench.flushSaves()).toBe(true);
    expect(state().history.map((entry) => entry.id)).toEqual(["his_new", "his_2", "his_1"]);
    expect(await storedHistoryIds()).toEqual(["his_new", "his_2", "his_1"]);
    // The idle moment coming later finds nothing left to read.
    idle();
    await read();
    expect(state().history).toHaveLength(3);
    workbench.dispose();
  });

  test("showing the history reads it at once, and a history read with nothing added saves nothing", async () => {
    const { workbench, state, read } = await started();
    const saves: string[] = [];
    workbench.store.subscribe((next, previous) => {
      if (next.lastSave !== previous.lastSave) saves.push(String(next.lastSave));
    });
    workbench.operations.setMode("history");
    await read();
    expect(state().history.map((entry) => entry.id)).toEqual(["his_2", "his_1"]);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(saves).toEqual([]);
    // Removing an entry now is a whole history, saved as such.
    workbench.operations.removeHistory(["his_1"]);
    expect(await workbench.flushSaves()).toBe(true);
    expect(await storedHistoryIds()).toEqual(["his_2"]);
    workbench.dispose();
  });
});
