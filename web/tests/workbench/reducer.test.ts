import { describe, expect, test } from "vitest";
import type { Action } from "../../src/workbench/actions";
import { workbenchReducer } from "../../src/workbench/reducer";
import type { TabResponse, WorkbenchState } from "../../src/workbench/state";
import {
  collection,
  deepFreeze,
  environment,
  folder,
  historyEntry,
  request,
  stateWith,
  tabFor,
  variable,
} from "./fixtures";

function apply(state: WorkbenchState, ...actions: Action[]): WorkbenchState {
  return actions.reduce((current, action) => workbenchReducer(deepFreeze(current), action), state);
}

const response: TabResponse = {
  status: 200,
  headers: [],
  body: "ok",
  encoding: "utf-8",
  timeMs: 3,
  phases: [],
  sizeBytes: 2,
  location: "",
};

const entry = (id: string) => historyEntry(id);

describe("view actions", () => {
  test.each<[string, Partial<WorkbenchState>, Action, Partial<WorkbenchState>]>([
    [
      "mode environments keeps the revealed row",
      { revealedSecret: "env:1" },
      { type: "mode", mode: "environments" },
      {
        mode: "environments",
        revealedSecret: "env:1",
        mobilePane: "request",
      },
    ],
    [
      "mode collections hides it",
      { revealedSecret: "env:1" },
      { type: "mode", mode: "collections" },
      {
        revealedSecret: null,
        mobilePane: "collections",
      },
    ],
    [
      "mode settings shows the request pane",
      {},
      { type: "mode", mode: "settings" },
      { mode: "settings", mobilePane: "request" },
    ],
    [
      "mode history shows the collections pane",
      {},
      { type: "mode", mode: "history" },
      { mode: "history", mobilePane: "collections" },
    ],
    [
      "environment hides the revealed row",
      { revealedSecret: "e:0" },
      { type: "environment", environmentId: "e2" },
      {
        environmentId: "e2",
        revealedSecret: null,
      },
    ],
    ["panel", {}, { type: "panel", open: false }, { panelOpen: false }],
    ["mobile", {}, { type: "mobile", pane: "response" }, { mobilePane: "response" }],
    ["collapse", { collapsed: ["a"] }, { type: "toggle-collapsed", id: "b" }, { collapsed: ["a", "b"] }],
    ["expand", { collapsed: ["a", "b"] }, { type: "toggle-collapsed", id: "a" }, { collapsed: ["b"] }],
    ["reveal", {}, { type: "reveal", key: "env_1:2" }, { revealedSecret: "env_1:2" }],
    ["palette", {}, { type: "palette", open: true }, { paletteOpen: true }],
    ["shortcuts", {}, { type: "shortcuts", open: true }, { shortcutsOpen: true }],
    ["import", {}, { type: "import", open: true }, { importOpen: true }],
    ["last-save", {}, { type: "last-save", result: "error" }, { lastSave: "error" }],
    [
      "last-save with a warning",
      {},
      { type: "last-save", result: "error", warning: "\u201cBig\u201d is larger than 16 MB and cannot be saved." },
      { lastSave: "error", saveWarning: "\u201cBig\u201d is larger than 16 MB and cannot be saved." },
    ],
    [
      "last-save clears a warning",
      { lastSave: "error", saveWarning: "w" },
      { type: "last-save", result: "ok" },
      { lastSave: "ok", saveWarning: null },
    ],
  ])("%s", (_name, before, action, after) => {
    expect(apply(stateWith(before), action)).toEqual({ ...stateWith(before), ...after });
  });

  test("the same last-save result and unknown actions return the very same state", () => {
    const state = stateWith({ lastSave: "ok" });
    expect(workbenchReducer(state, { type: "last-save", result: "ok" })).toBe(state);
    expect(workbenchReducer(state, { type: "no-such-action" } as unknown as Action)).toBe(state);
  });

  test("guest-enter enters the one local workspace", () => {
    const entered = apply(
      { ...stateWith(), guest: false, loading: true, workspaceId: "", workspaces: [] },
      {
        type: "guest-enter",
        samplesSeeded: true,
      },
    );
    expect(entered).toMatchObject({
      guest: true,
      samplesSeeded: true,
      workspaceId: "guest",
      workspaces: [{ id: "guest", name: "My workspace" }],
      user: null,
      userId: "",
      loading: false,
    });
  });
});

describe("catalog actions", () => {
  const catalog = { collections: [], folders: [], requests: [], history: [], globals: [] };

  test.each([
    ["keeps a selection the new list holds", "e2", [environment("e1"), environment("e2")], "e2"],
    [
      "else the first environment of the workspace",
      "gone",
      [environment("other", [], { workspaceId: "w" }), environment("e1")],
      "e1",
    ],
    ["else none", "gone", [environment("other", [], { workspaceId: "w" })], ""],
  ])("hydrate %s", (_name, selected, environments, expected) => {
    const next = apply(stateWith({ environmentId: selected, loading: true }), {
      type: "hydrate",
      catalog: { ...catalog, environments },
    });
    expect(next.environmentId).toBe(expected);
    expect(next.loading).toBe(false);
    expect(next.environments).toBe(environments);
  });

  test("upsert replaces by id and by replaceId in place and appends what is new", () => {
    const state = stateWith({ collections: [collection("a"), collection("tmp"), collection("b")] });
    const next = apply(state, {
      type: "collection-upsert",
      collection: collection("a", { name: "A2" }),
      replaceId: "tmp",
    });
    expect(next.collections.map((c) => `${c.id}:${c.name}`)).toEqual(["a:A2", "b:b"]);
    const folders = apply(stateWith({ folders: [folder("f1"), folder("f2")] }), {
      type: "folder-upsert",
      folder: folder("f1", { name: "x" }),
    }).folders;
    expect(folders.map((f) => `${f.id}:${f.name}`)).toEqual(["f1:x", "f2:f2"]);
    const added = apply(stateWith({ folders: [folder("f1")] }), { type: "folder-upsert", folder: folder("f3") });
    expect(added.folders.map((f) => f.id)).toEqual(["f1", "f3"]);
    // Renaming an environment keeps its place in the selector's order.
    const renamed = apply(stateWith({ environments: [environment("e1"), environment("e2")] }), {
      type: "environment-upsert",
      environment: environment("e1", [], { name: "Renamed" }),
    }).environments;
    expect(renamed.map((e) => e.name)).toEqual(["Renamed", "e2"]);
    const environments = apply(stateWith({ environments: [environment("tmp_env_1")] }), {
      type: "environment-upsert",
      environment: environment("env_1"),
      replaceId: "tmp_env_1",
    }).environments;
    expect(environments.map((e) => e.id)).toEqual(["env_1"]);
  });

  const r1 = request("r1", { collectionId: "c1", folderId: "f1" });
  const r2 = request("r2", { collectionId: "c1", folderId: "f2" });
  const r3 = request("r3", { collectionId: "c1" });
  const r4 = request("r4", { collectionId: "c2" });
  const tree = stateWith({
    collections: [collection("c1"), collection("c2")],
    folders: [
      folder("f1", { collectionId: "c1" }),
      folder("f2", { collectionId: "c1", parentId: "f1" }),
      folder("f3", { collectionId: "c1" }),
    ],
    requests: [r1, r2, r3, r4],
    tabs: [tabFor("tab_1", r1), tabFor("tab_2", r4), tabFor("tab_3", r2)],
    activeTabId: "tab_3",
    history: [entry("h1")],
  });

  test.each<[string, Action, string[], string[], string[], string[]]>([
    [
      "collection-remove takes its folders, requests and tabs",
      { type: "collection-remove", id: "c1" },
      ["c2"],
      [],
      ["r4"],
      ["tab_2"],
    ],
    [
      "folder-remove takes the folders below and their requests",
      { type: "folder-remove", id: "f1" },
      ["c1", "c2"],
      ["f3"],
      ["r3", "r4"],
      ["tab_2"],
    ],
    [
      "request-remove closes its tab",
      { type: "request-remove", id: "r2" },
      ["c1", "c2"],
      ["f1", "f2", "f3"],
      ["r1", "r3", "r4"],
      ["tab_1", "tab_2"],
    ],
  ])("%s", (_name, action, collections, folders, requests, tabs) => {
    const next = apply(tree, action);
    expect(next.collections.map((c) => c.id)).toEqual(collections);
    expect(next.folders.map((f) => f.id)).toEqual(folders);
    expect(next.requests.map((r) => r.id)).toEqual(requests);
    expect(next.tabs.map((t) => t.id)).toEqual(tabs);
    expect(next.history).toEqual(tree.history);
    const closed = tree.tabs.filter((t) => !tabs.includes(t.id)).map((t) => t.id);
    expect(next.closedTabs.map((t) => t.id).sort()).toEqual(closed.sort());
  });

  test.each([
    ["the selected one selects the first remaining of the workspace", "e1", "e1", "e3"],
    ["the last one selects none", "e1", "e1", ""],
    ["another one leaves the selection", "e3", "e1", "e3"],
  ])("environment-remove: %s", (name, selected, removed, expected) => {
    const environments = name.includes("last")
      ? [environment("e1"), environment("x", [], { workspaceId: "w" })]
      : [environment("e1"), environment("x", [], { workspaceId: "w" }), environment("e3")];
    const next = apply(stateWith({ environments, environmentId: selected }), {
      type: "environment-remove",
      id: removed,
    });
    expect(next.environmentId).toBe(expected);
    expect(next.environments.map((e) => e.id)).not.toContain(removed);
  });

  test("env-variables replaces the variables and clears the sample mark", () => {
    const next = apply(stateWith({ environments: [environment("e1", [], { seeded: true }), environment("e2")] }), {
      type: "env-variables",
      environmentId: "e1",
      variables: [variable("a", "1")],
    });
    expect(next.environments[0]).toMatchObject({ variables: [variable("a", "1")], seeded: false });
    expect(next.environments[1]).toEqual(environment("e2"));
  });

  test("history-remove", () => {
    const next = apply(stateWith({ history: [entry("a"), entry("b"), entry("c")] }), {
      type: "history-remove",
      ids: ["a", "c", "zz"],
    });
    expect(next.history.map((h) => h.id)).toEqual(["b"]);
  });

  test("import-apply keeps present ids, skips empty ids and switches to collections", () => {
    const state = stateWith({ mode: "history", collections: [collection("c1", { name: "mine" })] });
    const next = apply(state, {
      type: "import-apply",
      collections: [collection("c1", { name: "theirs" }), collection("c2"), collection(""), collection("c2")],
      folders: [folder("f1")],
      requests: [request("r1")],
      environments: [environment("e1")],
      history: [],
    });
    expect(next.mode).toBe("collections");
    expect(next.collections.map((c) => `${c.id}:${c.name}`)).toEqual(["c1:mine", "c2:c2"]);
    expect([next.folders.length, next.requests.length, next.environments.length]).toEqual([1, 1, 1]);
    expect(next.history).toBe(state.history);
  });

  test("import-apply merges recorded history by time, newest first, within the bound", () => {
    const at = (id: string, day: number) => ({
      ...entry(id),
      at: `2026-01-${String(day).padStart(2, "0")}T00:00:00.000Z`,
    });
    const own = Array.from({ length: 499 }, (_, i) => at(`own${i}`, i < 2 ? 20 - i * 10 : 5));
    const state = stateWith({ history: own });
    const next = apply(state, {
      type: "import-apply",
      collections: [],
      folders: [],
      requests: [],
      environments: [],
      history: [at("rec1", 15), at("own0", 1), at("rec2", 3)],
    });
    expect(next.history).toHaveLength(500);
    expect(next.history.slice(0, 4).map((h) => h.id)).toEqual(["own0", "rec1", "own1", "own2"]);
    // The oldest recorded entry is the one the bound leaves out; a present id is never taken twice.
    expect(next.history.some((h) => h.id === "rec2")).toBe(false);
    expect(next.history.filter((h) => h.id === "own0")).toHaveLength(1);
  });
});

describe("tab actions", () => {
  const saved = request("r1", { name: "List users", seeded: true });

  test.each([
    ["settings switches to collections", "settings", "collections"],
    ["environments switches to collections", "environments", "collections"],
    ["history stays", "history", "history"],
  ] as const)("open-tab from %s", (_name, mode, expected) => {
    const next = apply(stateWith({ mode }), { type: "open-tab", tab: tabFor("tab_1") });
    expect(next).toMatchObject({ mode: expected, activeTabId: "tab_1" });
  });

  test("opening a request that already has a tab focuses it and drops the new one", () => {
    const state = stateWith({
      requests: [saved],
      tabs: [tabFor("tab_1", saved), tabFor("tab_2")],
      activeTabId: "tab_2",
    });
    const next = apply(state, { type: "open-tab", tab: tabFor("tab_3", saved) });
    expect(next.tabs.map((t) => t.id)).toEqual(["tab_1", "tab_2"]);
    expect(next.activeTabId).toBe("tab_1");
  });

  test.each([
    ["the active middle tab activates the one to its right", ["tab_2"], "tab_2", "tab_3"],
    ["the active last tab activates the one before", ["tab_3"], "tab_3", "tab_2"],
    ["an inactive tab leaves the active one", ["tab_1"], "tab_3", "tab_3"],
    ["all tabs leave none", ["tab_1", "tab_2", "tab_3"], "tab_2", null],
    ["an unknown tab changes nothing", ["tab_9"], "tab_1", "tab_1"],
  ])("closing: %s", (_name, ids, active, expected) => {
    const state = stateWith({ tabs: [tabFor("tab_1"), tabFor("tab_2"), tabFor("tab_3")], activeTabId: active });
    expect(apply(state, { type: "close-tabs", tabIds: ids }).activeTabId).toBe(expected);
  });

  test("a closed tab is remembered without its result; a blank new tab is not", () => {
    const blank = tabFor("tab_2", undefined, { draft: { ...tabFor("x").draft, url: "  " } });
    const state = stateWith({ tabs: [tabFor("tab_1", undefined, { response, error: null }), blank] });
    const next = apply(state, { type: "close-tabs", tabIds: ["tab_2", "tab_1"] });
    expect(next.closedTabs.map((t) => t.id)).toEqual(["tab_1"]);
    expect(next.closedTabs[0]?.response).toBeNull();
  });

  test("closing eleven saved tabs keeps the ten newest, newest first", () => {
    const requests = Array.from({ length: 11 }, (_, i) => request(`r${i}`));
    const tabs = requests.map((r, i) => tabFor(`tab_${i}`, r));
    const next = apply(stateWith({ requests, tabs }), { type: "close-tabs", tabIds: tabs.map((t) => t.id) });
    expect(next.closedTabs.map((t) => t.id)).toEqual(
      tabs
        .slice(1)
        .reverse()
        .map((t) => t.id),
    );
  });

  test("closing a request's tab twice leaves one entry for the request, the later one", () => {
    const state = stateWith({ requests: [saved], tabs: [tabFor("tab_1", saved)] });
    const next = apply(
      state,
      { type: "close-tabs", tabIds: ["tab_1"] },
      { type: "open-tab", tab: tabFor("tab_2", saved) },
      { type: "close-tabs", tabIds: ["tab_2"] },
    );
    expect(next.closedTabs.map((t) => t.id)).toEqual(["tab_2"]);
  });

  test("reopening a clean tab takes the request's present state", () => {
    const state = stateWith({
      collections: [collection("col_1")],
      requests: [saved],
      tabs: [tabFor("tab_1", saved)],
      mode: "history",
    });
    const closed = apply(state, { type: "close-tabs", tabIds: ["tab_1"] });
    const renamed = apply(closed, { type: "request-upsert", request: { ...saved, name: "Renamed", url: "http://x/" } });
    const next = apply(renamed, { type: "reopen-tab", tab: renamed.closedTabs[0] ?? tabFor("none") });
    expect(next.tabs[0]).toMatchObject({ id: "tab_1", name: "Renamed", requestId: "r1", dirty: false });
    expect(next.tabs[0]?.draft.url).toBe("http://x/");
    expect(next).toMatchObject({ activeTabId: "tab_1", mode: "collections", closedTabs: [] });
  });

  test("reopening a dirty tab keeps its draft; a deleted request leaves an unsaved dirty draft", () => {
    const other = request("r2");
    const dirty = tabFor("tab_1", saved, { dirty: true, sending: true, cancelReady: true });
    const edited = { ...dirty, draft: { ...dirty.draft, url: "edited" } };
    const state = stateWith({ requests: [saved, other], tabs: [edited, tabFor("tab_2", other)] });
    const closed = apply(
      state,
      { type: "close-tabs", tabIds: ["tab_1", "tab_2"] },
      { type: "request-remove", id: "r2" },
    );
    const [second, first] = closed.closedTabs;
    const kept = apply(closed, { type: "reopen-tab", tab: first ?? edited });
    expect(kept.tabs[0]).toMatchObject({ dirty: true, sending: false, cancelReady: false, requestId: "r1" });
    expect(kept.tabs[0]?.draft.url).toBe("edited");
    const orphan = apply(kept, { type: "reopen-tab", tab: second ?? edited });
    expect(orphan.tabs[1]).toMatchObject({ id: "tab_2", dirty: true });
    expect(orphan.tabs[1] && "requestId" in orphan.tabs[1]).toBe(false);
  });

  test("reopening a tab whose request is open again focuses the open one", () => {
    const state = stateWith({ requests: [saved], tabs: [tabFor("tab_1", saved)] });
    const closed = apply(state, { type: "close-tabs", tabIds: ["tab_1"] });
    const remembered = closed.closedTabs[0] ?? tabFor("none");
    const reopened = apply(
      closed,
      { type: "open-tab", tab: tabFor("tab_2", saved) },
      { type: "open-tab", tab: tabFor("tab_3") },
      { type: "reopen-tab", tab: remembered },
    );
    expect(reopened.tabs.map((t) => t.id)).toEqual(["tab_2", "tab_3"]);
    expect(reopened.activeTabId).toBe("tab_2");
    expect(reopened.closedTabs).toEqual([]);
  });

  test("duplicate-tab inserts right after its source", () => {
    const state = stateWith({ tabs: [tabFor("tab_1"), tabFor("tab_2")], activeTabId: "tab_2" });
    const next = apply(state, { type: "duplicate-tab", after: "tab_1", tab: tabFor("tab_3") });
    expect(next.tabs.map((t) => t.id)).toEqual(["tab_1", "tab_3", "tab_2"]);
    expect(next.activeTabId).toBe("tab_3");
  });

  test("focus-tab, restore-tabs", () => {
    const state = stateWith({ tabs: [tabFor("tab_1"), tabFor("tab_2")], environments: [environment("e1")] });
    expect(apply(state, { type: "focus-tab", tabId: "tab_2" }).activeTabId).toBe("tab_2");
    expect(apply(state, { type: "focus-tab", tabId: "nope" }).activeTabId).toBeNull();
    const restored = apply(state, {
      type: "restore-tabs",
      tabs: [tabFor("tab_5")],
      activeTabId: "tab_5",
      environmentId: "gone",
    });
    expect(restored).toMatchObject({ activeTabId: "tab_5", environmentId: "" });
    expect(apply(state, { type: "restore-tabs", tabs: [], activeTabId: null, environmentId: "e1" }).environmentId).toBe(
      "e1",
    );
  });

  test("patch-draft marks the tab dirty, renames it and clears the request's sample mark", () => {
    const state = stateWith({ requests: [saved], tabs: [tabFor("tab_1", saved)] });
    const next = apply(state, { type: "patch-draft", tabId: "tab_1", patch: { url: "{{baseUrl}}/u" } });
    expect(next.tabs[0]).toMatchObject({ dirty: true, name: "List users" });
    expect(next.tabs[0]?.draft).toMatchObject({ url: "{{baseUrl}}/u", method: "GET" });
    expect(next.requests[0]?.seeded).toBe(false);
    expect(apply(next, { type: "patch-draft", tabId: "tab_1", patch: { name: "New" } }).tabs[0]?.name).toBe("New");
  });

  test("replace-draft restores the draft and the sample mark when given", () => {
    const state = stateWith({
      requests: [{ ...saved, seeded: false }],
      tabs: [tabFor("tab_1", saved, { dirty: true })],
    });
    const draft = { ...tabFor("x").draft, url: "back" };
    const next = apply(state, {
      type: "replace-draft",
      tabId: "tab_1",
      draft,
      name: "Old",
      dirty: false,
      seeded: true,
    });
    expect(next.tabs[0]).toMatchObject({ draft, name: "Old", dirty: false });
    expect(next.requests[0]?.seeded).toBe(true);
    const untouched = apply(state, { type: "replace-draft", tabId: "tab_1", draft, name: "Old", dirty: true });
    expect(untouched.requests[0]?.seeded).toBe(false);
  });

  test("saved upserts the request and settles the tab", () => {
    const draftTab = tabFor("tab_1", undefined, { dirty: true });
    const state = stateWith({ collections: [collection("col_1")], tabs: [draftTab] });
    const saving = { ...draftTab.draft, id: "req_abcd1234", name: "Users" };
    const next = apply(state, { type: "saved", tabId: "tab_1", request: saving });
    expect(next.requests).toEqual([saving]);
    expect(next.tabs[0]).toMatchObject({ dirty: false, requestId: "req_abcd1234", name: "Users" });
    expect(next.tabs[0]?.draft.name).toBe("Users");
    const again = apply(next, { type: "saved", tabId: "tab_1", request: { ...saving, url: "v2" } });
    expect(again.requests.map((r) => r.url)).toEqual(["v2"]);
  });

  test.each([
    ["no collection", { collectionId: "" }],
    ["a deleted collection", { collectionId: "col_gone" }],
    ["a folder of another collection", { folderId: "f_elsewhere" }],
  ])("a request is never kept in %s", (_name, place) => {
    const state = stateWith({
      collections: [collection("col_1"), collection("col_2")],
      folders: [folder("f_elsewhere", { collectionId: "col_2" })],
      tabs: [tabFor("tab_1")],
    });
    const lost = { ...request("req_lost"), ...place };
    expect(apply(state, { type: "saved", tabId: "tab_1", request: lost })).toBe(state);
    expect(apply(state, { type: "request-upsert", request: lost })).toBe(state);
  });

  test("deleting a collection or folder moves the open drafts meant for it out of it", () => {
    const drafts = [
      tabFor("t_col", undefined, { draft: { ...tabFor("x").draft, collectionId: "c1", folderId: null } }),
      tabFor("t_fld", undefined, { draft: { ...tabFor("x").draft, collectionId: "c2", folderId: "f_sub" } }),
      tabFor("t_other", undefined, { draft: { ...tabFor("x").draft, collectionId: "c2", folderId: null } }),
    ];
    const state = stateWith({
      collections: [collection("c1"), collection("c2")],
      folders: [folder("f_top", { collectionId: "c2" }), folder("f_sub", { collectionId: "c2", parentId: "f_top" })],
      tabs: drafts,
    });
    const place = (s: WorkbenchState) => s.tabs.map((t) => `${t.id}:${t.draft.collectionId}/${t.draft.folderId}`);
    expect(place(apply(state, { type: "collection-remove", id: "c1" }))).toEqual([
      "t_col:/null",
      "t_fld:c2/f_sub",
      "t_other:c2/null",
    ]);
    const withoutFolder = apply(state, { type: "folder-remove", id: "f_top" });
    expect(place(withoutFolder)).toEqual(["t_col:c1/null", "t_fld:c2/null", "t_other:c2/null"]);
    expect(withoutFolder.tabs[2]).toBe(state.tabs[2]);
  });

  test("request-deprecated marks the request and the draft but not the dirty flag", () => {
    const state = stateWith({ requests: [saved], tabs: [tabFor("tab_1", saved)] });
    const next = apply(state, { type: "request-deprecated", tabId: "tab_1", requestId: "r1", deprecated: true });
    expect(next.requests[0]?.deprecated).toBe(true);
    expect(next.tabs[0]).toMatchObject({ dirty: false, draft: { deprecated: true } });
    const unsaved = apply(stateWith({ tabs: [tabFor("tab_2")] }), {
      type: "request-deprecated",
      tabId: "tab_2",
      requestId: null,
      deprecated: true,
    });
    expect(unsaved.tabs[0]?.draft.deprecated).toBe(true);
  });
});

describe("send actions", () => {
  const error = { message: "Enter a URL.", code: "upstream" };

  test("start keeps the old response until a result arrives; cancel-ready only while sending", () => {
    const state = stateWith({ tabs: [tabFor("tab_1", undefined, { response, error })] });
    const started = apply(state, { type: "send-start", tabId: "tab_1" });
    expect(started.tabs[0]).toMatchObject({ sending: true, cancelReady: false, error: null, response });
    expect(apply(started, { type: "cancel-ready", tabId: "tab_1" }).tabs[0]?.cancelReady).toBe(true);
    const idle = apply(started, { type: "send-idle", tabId: "tab_1" });
    expect(idle.tabs[0]).toMatchObject({ sending: false, cancelReady: false, response });
    expect(apply(idle, { type: "cancel-ready", tabId: "tab_1" })).toBe(idle);
  });

  test("ok puts the entry at the head and cuts the history at 500", () => {
    const history = Array.from({ length: 500 }, (_, i) => entry(`h${i}`));
    const state = stateWith({
      history,
      tabs: [tabFor("tab_1", undefined, { sending: true, error, historyMeta: { status: 1, timeMs: 1, sizeBytes: 1 } })],
    });
    const next = apply(state, { type: "send-ok", tabId: "tab_1", response, entry: entry("new") });
    expect(next.history).toHaveLength(500);
    expect(next.history[0]?.id).toBe("new");
    expect(next.history[499]?.id).toBe("h498");
    expect(next.tabs[0]).toMatchObject({
      sending: false,
      cancelReady: false,
      response,
      error: null,
      historyMeta: null,
    });
  });

  test("fail clears the response and writes no entry unless given", () => {
    const state = stateWith({ tabs: [tabFor("tab_1", undefined, { sending: true, response })] });
    const next = apply(state, { type: "send-fail", tabId: "tab_1", error });
    expect(next.tabs[0]).toMatchObject({ sending: false, response: null, error });
    expect(next.history).toEqual([]);
  });

  test("a result for a closed tab still lands in the history", () => {
    const next = apply(stateWith(), { type: "send-ok", tabId: "gone", response, entry: entry("h") });
    expect(next.history.map((h) => h.id)).toEqual(["h"]);
    expect(next.tabs).toEqual([]);
  });
});

describe("purity", () => {
  test("a long scripted sequence never changes a state it was given", () => {
    const saved = request("r1", { seeded: true, collectionId: "c1" });
    const script: Action[] = [
      { type: "guest-enter", samplesSeeded: true },
      {
        type: "hydrate",
        catalog: {
          collections: [collection("c1")],
          folders: [folder("f1", { collectionId: "c1" })],
          requests: [saved, request("r2", { collectionId: "c1", folderId: "f1" })],
          environments: [environment("e1", [variable("a", "1")])],
          history: [entry("h0")],
          globals: [],
        },
      },
      { type: "open-tab", tab: tabFor("tab_1", saved) },
      { type: "open-tab", tab: tabFor("tab_2") },
      { type: "patch-draft", tabId: "tab_1", patch: { url: "x" } },
      { type: "send-start", tabId: "tab_1" },
      { type: "cancel-ready", tabId: "tab_1" },
      { type: "send-ok", tabId: "tab_1", response, entry: entry("h1") },
      { type: "saved", tabId: "tab_2", request: { ...tabFor("tab_2").draft, id: "r3" } },
      { type: "request-deprecated", tabId: "tab_2", requestId: "r3", deprecated: true },
      { type: "duplicate-tab", after: "tab_1", tab: tabFor("tab_3") },
      { type: "close-tabs", tabIds: ["tab_1", "tab_3"] },
      { type: "reopen-tab", tab: tabFor("tab_1", saved, { dirty: true }) },
      { type: "env-variables", environmentId: "e1", variables: [] },
      { type: "collection-upsert", collection: collection("c2") },
      { type: "folder-remove", id: "f1" },
      { type: "toggle-collapsed", id: "c1" },
      { type: "mode", mode: "environments" },
      { type: "reveal", key: "e1:0" },
      { type: "environment", environmentId: "e1" },
      { type: "replace-draft", tabId: "tab_1", draft: tabFor("z").draft, name: "z", dirty: false, seeded: true },
      { type: "send-start", tabId: "tab_2" },
      { type: "send-fail", tabId: "tab_2", error: { message: "m", code: "upstream" } },
      { type: "history-remove", ids: ["h0"] },
      {
        type: "import-apply",
        collections: [collection("c3")],
        folders: [],
        requests: [],
        environments: [],
        history: [],
      },
      { type: "request-remove", id: "r1" },
      { type: "collection-remove", id: "c1" },
      { type: "environment-remove", id: "e1" },
      { type: "last-save", result: "ok" },
      { type: "restore-tabs", tabs: [], activeTabId: null, environmentId: "" },
    ];
    let state = stateWith({ guest: false });
    for (const action of script) {
      const before = structuredClone(deepFreeze(state));
      const next = workbenchReducer(state, action);
      expect(state).toEqual(before);
      state = next;
    }
    expect(state.collections.map((c) => c.id)).toEqual(["c2", "c3"]);
  });
});
