import { describe, expect, test } from "vitest";
import { workbenchReducer } from "../../src/workbench/reducer";
import {
  currentVersions,
  keyForPlace,
  levelItemId,
  levelItems,
  planCollectionMove,
  planMove,
  spreadKeys,
} from "../../src/workbench/moves";
import { initialState, makeTab, type WorkbenchState } from "../../src/workbench/state";
import { draftFromRequest } from "../../src/workbench/drafts";
import { collection, deepFreeze, folder, request } from "./fixtures";

function catalog(): WorkbenchState {
  return deepFreeze({
    ...initialState(true),
    workspaceId: "guest",
    collections: [collection("col_1", { sortKey: "a" }), collection("col_2", { sortKey: "b" })],
    folders: [
      folder("fld_a", { sortKey: "b" }),
      folder("fld_b", { sortKey: "d", parentId: "fld_a" }),
      folder("fld_x", { collectionId: "col_2", sortKey: "a" }),
    ],
    requests: [
      request("req_1", { sortKey: "a" }),
      request("req_2", { sortKey: "c" }),
      request("req_in", { sortKey: "a", folderId: "fld_b" }),
    ],
  });
}

const order = (state: WorkbenchState, collectionId: string, folderId: string | null) =>
  levelItems(state, collectionId, folderId).map(levelItemId);

function applied(state: WorkbenchState, change: ReturnType<typeof planMove>): WorkbenchState {
  if (!change) throw new Error("no change");
  return workbenchReducer(state, { type: "catalog-replace", ...change });
}

describe("keys for a place", () => {
  // A key between two neighbours, or null when none fits and the level must be keyed anew.
  test.each([
    [null, null, true],
    ["a", "c", true],
    ["a", "b", true],
    [null, "a", true],
    ["c", null, true],
    ["a", "a", false],
    [null, "-", false],
    ["b", "a", false],
  ])("between %s and %s: %s", (low, high, fits) => {
    const key = keyForPlace(low, high);
    if (!fits) return expect(key).toBeNull();
    expect(key).not.toBeNull();
    if (low !== null) expect((key as string) > low).toBe(true);
    if (high !== null) expect((key as string) < high).toBe(true);
  });

  test("spread keys are in order and of one length", () => {
    for (const count of [1, 2, 30, 5000]) {
      const keys = spreadKeys(count);
      expect(keys).toHaveLength(count);
      expect([...keys].sort()).toEqual(keys);
      expect(new Set(keys).size).toBe(count);
      expect(new Set(keys.map((key) => key.length)).size).toBe(1);
    }
  });
});

describe("planMove", () => {
  test("a request dropped before a sibling lands there with one new key", () => {
    const state = catalog();
    expect(order(state, "col_1", null)).toEqual(["req_1", "fld_a", "req_2"]);
    const change = planMove(
      state,
      { kind: "request", id: "req_2" },
      { collectionId: "col_1", folderId: null, beforeId: "req_1" },
    );
    expect(change?.requests.map((r) => r.id)).toEqual(["req_2"]);
    expect(order(applied(state, change), "col_1", null)).toEqual(["req_2", "req_1", "fld_a"]);
  });

  test("a request moved into a folder of another collection takes its place; undo puts it back", () => {
    const state = catalog();
    const target = { collectionId: "col_2", folderId: "fld_x", beforeId: null };
    const change = planMove(state, { kind: "request", id: "req_1" }, target);
    const moved = applied(state, change);
    expect(moved.requests.find((r) => r.id === "req_1")).toMatchObject({ collectionId: "col_2", folderId: "fld_x" });
    const undo = currentVersions(state, change ?? { collections: [], folders: [], requests: [] });
    expect(workbenchReducer(moved, { type: "catalog-replace", ...undo }).requests).toEqual(state.requests);
  });

  test("a folder takes its whole subtree to another collection, and cannot go into itself", () => {
    const state = catalog();
    expect(
      planMove(state, { kind: "folder", id: "fld_a" }, { collectionId: "col_1", folderId: "fld_b", beforeId: null }),
    ).toBeNull();
    expect(
      planMove(state, { kind: "folder", id: "fld_a" }, { collectionId: "col_1", folderId: "fld_a", beforeId: null }),
    ).toBeNull();
    const moved = applied(
      state,
      planMove(state, { kind: "folder", id: "fld_a" }, { collectionId: "col_2", folderId: null, beforeId: "fld_x" }),
    );
    expect(
      moved.folders
        .filter((f) => f.collectionId === "col_2")
        .map((f) => f.id)
        .sort(),
    ).toEqual(["fld_a", "fld_b", "fld_x"]);
    expect(moved.requests.find((r) => r.id === "req_in")).toMatchObject({ collectionId: "col_2", folderId: "fld_b" });
    expect(order(moved, "col_2", null)).toEqual(["fld_a", "fld_x"]);
  });

  test("neighbours with equal keys get the level keyed anew, in the order shown", () => {
    const state = deepFreeze({
      ...catalog(),
      requests: ["r1", "r2", "r3"].map((id) => request(id, { sortKey: "n5" })),
      folders: [],
    });
    const change = planMove(
      state,
      { kind: "request", id: "r3" },
      { collectionId: "col_1", folderId: null, beforeId: "r2" },
    );
    expect(order(applied(state, change), "col_1", null)).toEqual(["r1", "r3", "r2"]);
  });

  test("an open tab follows its request, unsaved changes kept", () => {
    const base = catalog();
    const saved = base.requests[0];
    if (!saved) throw new Error("fixture");
    const tab = makeTab("tab_1", { ...draftFromRequest(saved), url: "edited" }, { requestId: saved.id, dirty: true });
    const state = deepFreeze({ ...base, tabs: [tab] });
    const moved = applied(
      state,
      planMove(state, { kind: "request", id: saved.id }, { collectionId: "col_2", folderId: null, beforeId: null }),
    );
    expect(moved.tabs[0]?.draft).toMatchObject({ url: "edited", collectionId: "col_2", folderId: null });
    expect(moved.tabs[0]?.dirty).toBe(true);
  });

  test("collections reorder among themselves", () => {
    const state = catalog();
    const moved = applied(state, planCollectionMove(state, "col_2", "col_1"));
    const keys = Object.fromEntries(moved.collections.map((c) => [c.id, c.sortKey ?? ""]));
    expect((keys.col_2 ?? "") < (keys.col_1 ?? "")).toBe(true);
    expect(planCollectionMove(state, "col_1", "col_1")).toBeNull();
  });
});

describe("renaming a request", () => {
  test("its tab takes the name without becoming dirty", () => {
    const base = catalog();
    const saved = base.requests[0];
    if (!saved) throw new Error("fixture");
    const state = deepFreeze({ ...base, tabs: [makeTab("tab_1", draftFromRequest(saved), { requestId: saved.id })] });
    const next = workbenchReducer(state, { type: "request-rename", id: saved.id, name: "Renamed" });
    expect(next.requests[0]?.name).toBe("Renamed");
    expect(next.tabs[0]).toMatchObject({ name: "Renamed", dirty: false, draft: { name: "Renamed" } });
  });
});
