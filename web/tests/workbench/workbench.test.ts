import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { importLocally as readImport } from "../../src/interchange/collection/importLocally";
import { NativeError } from "../../src/native/errors";
import type { Response, Workspace } from "../../src/model/bridgeRecords";
import type { StoredTab } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { transportSettingsOf } from "../../src/model/transport";
import { loadedSnapshotOf } from "../../src/workbench/persistence";
import { ENTERED_SAVE_DELAY_MS } from "../../src/workbench/persistenceTrigger";
import { emptyWorkspace } from "./fakeNative";
import { har, harEntry } from "../interchange/harFixtures";
import { collection, environment, historyEntry, request, variable } from "./fixtures";
import { harness, NOW } from "./harness";

type Harness = ReturnType<typeof harness>;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function stored(id: string, url: string, fields: Partial<StoredTab> = {}): StoredTab {
  return { id, name: url, dirty: false, draft: { ...blankDraft("col_1", 1), url }, ...fields };
}

const answer: Response = {
  status: 201,
  headers: [],
  body: "{}",
  encoding: "utf-8",
  durationMs: 41.6,
  sizeBytes: 2,
  phases: [],
};

async function entered(workspace: Workspace = emptyWorkspace()) {
  const h = harness(workspace);
  const result = await h.workbench.start();
  expect(result.ok).toBe(true);
  return h;
}

describe("entering the local workspace", () => {
  test("a first start seeds the samples, opens List users, selects the environment and saves samplesSeeded", async () => {
    const h = await entered();
    const state = h.state();
    expect(state.collections.map((c) => c.name)).toEqual(["Getting started"]);
    expect(state.requests).toHaveLength(3);
    expect(state.tabs.map((t) => [t.id, t.name, t.requestId])).toEqual([["tab_1", "List users", "seed_get_guest"]]);
    expect(state.activeTabId).toBe("tab_1");
    expect(state.environmentId).toBe("seed_env_guest");
    expect(state).toMatchObject({ guest: true, loading: false, samplesSeeded: true });
    // The state as entered is saved once the first drawing is well past.
    await vi.advanceTimersByTimeAsync(ENTERED_SAVE_DELAY_MS - 1);
    expect(h.native.saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.native.saves[0]?.meta).toEqual({
      samplesSeeded: true,
      activeTabId: "tab_1",
      environmentId: "seed_env_guest",
    });
  });

  test("a change soon after entering saves at once, and the entered state is not saved again", async () => {
    const h = await entered();
    h.ops.deleteRequest("seed_get_guest");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.native.saves).toHaveLength(1);
    expect(h.native.saves[0]?.requests.map((r) => r.id)).not.toContain("seed_get_guest");
    await vi.advanceTimersByTimeAsync(ENTERED_SAVE_DELAY_MS * 2);
    expect(h.native.saves).toHaveLength(1);
  });

  test("a workspace read from damaged files is entered with a notice that says so", async () => {
    const h = await entered({ ...emptyWorkspace(), requests: [request("r1")], damaged: true });
    expect(h.state().requests.map((r) => r.id)).toEqual(["r1"]);
    expect(h.notices).toContainEqual({
      kind: "error",
      id: "storage-damaged",
      title: "Your saved work could not be read completely.",
    });
    const sound = await entered({ ...emptyWorkspace(), requests: [request("r1")] });
    expect(sound.notices.filter((n) => n.kind === "error")).toEqual([]);
  });

  test("a store with requests but no meta is entered unchanged and never seeded later", async () => {
    const h = await entered({ ...emptyWorkspace(), requests: [request("r1")] });
    expect(h.state().requests.map((r) => r.id)).toEqual(["r1"]);
    expect(h.state().samplesSeeded).toBe(false);
    h.ops.deleteRequest("r1");
    expect(h.state().requests).toEqual([]);
    expect(h.state().collections).toEqual([]);
  });

  test.each<[string, Partial<Workspace>]>([
    ["a collection and an environment", { collections: [collection("col_1")], environments: [environment("e1")] }],
    ["only history", { history: [historyEntry("his_1")] }],
    ["only a stored tab", { tabs: [stored("tab_9", "http://127.0.0.1/kept")] }],
  ])("a store without meta holding %s is entered as it is, never seeded over", async (_name, parts) => {
    const workspace = { ...emptyWorkspace(), ...parts };
    const h = await entered(workspace);
    expect(h.state().samplesSeeded).toBe(false);
    expect(h.state().requests).toEqual([]);
    await vi.advanceTimersByTimeAsync(ENTERED_SAVE_DELAY_MS);
    const saved = h.native.saves.at(-1);
    expect(saved?.collections).toEqual(workspace.collections);
    expect(saved?.environments).toEqual(workspace.environments);
    expect(saved?.history).toEqual(workspace.history);
    expect(saved?.tabs.map((tab) => tab.draft.url)).toEqual(workspace.tabs.map((tab) => tab.draft.url));
  });

  // Entering a large workspace must not cost a whole save when the store already holds the state as entered.
  const asStored: Workspace = {
    ...emptyWorkspace(),
    requests: [request("r1")],
    environments: [environment("e1")],
    tabs: [stored("tab_1", "a"), stored("tab_2", "b")],
    settings: [transportSettingsOf(undefined)],
    meta: { samplesSeeded: true, activeTabId: "tab_2", environmentId: "e1" },
  };
  test.each<[string, boolean, Partial<Workspace>]>([
    ["the state as stored", false, {}],
    ["tabs stored under other ids", true, { tabs: [stored("tab_4", "a"), stored("tab_2", "b")] }],
    ["a stored tab without a draft", true, { tabs: [...asStored.tabs, { id: "tab_3" } as StoredTab] }],
    ["an active tab that is gone", true, { meta: { samplesSeeded: true, activeTabId: "tab_8", environmentId: "e1" } }],
    ["an environment that is gone", true, { meta: { samplesSeeded: true, activeTabId: "tab_2", environmentId: "e9" } }],
    ["no transport settings stored yet", true, { settings: [] }],
    ["the samples seeded on entering", true, { ...emptyWorkspace(), meta: null }],
  ])("entering %s saves the state as entered: %s", async (_name, saves, parts) => {
    const h = await entered({ ...asStored, ...parts });
    await vi.advanceTimersByTimeAsync(ENTERED_SAVE_DELAY_MS * 2);
    expect(h.native.saves.length).toBe(saves ? 1 : 0);
    // Whatever entering did, the first change is saved.
    h.ops.patchDraft({ url: "http://127.0.0.1/changed" });
    await expect(h.workbench.flushSaves()).resolves.toBe(true);
    expect(h.native.saves.at(-1)?.tabs.map((tab) => tab.draft.url)).toContain("http://127.0.0.1/changed");
  });

  test("a store marked seeded with no requests stays empty", async () => {
    const h = await entered({
      ...emptyWorkspace(),
      meta: { samplesSeeded: true, activeTabId: null, environmentId: "" },
    });
    expect(h.state()).toMatchObject({ requests: [], collections: [], tabs: [], samplesSeeded: true });
  });

  test("stored tabs come back numbered from 1 with the stored active one mapped", async () => {
    const h = await entered({
      ...emptyWorkspace(),
      requests: [request("r1")],
      environments: [environment("e1"), environment("e2")],
      tabs: [stored("tab_7", "a"), stored("tab_9", "b", { requestId: "r1", dirty: true }), stored("tab_12", "c")],
      meta: { samplesSeeded: true, activeTabId: "tab_9", environmentId: "e2" },
    });
    const state = h.state();
    expect(state.tabs.map((t) => t.id)).toEqual(["tab_1", "tab_2", "tab_3"]);
    expect(state.tabs[1]).toMatchObject({ requestId: "r1", dirty: true, name: "b", response: null, sending: false });
    expect(state.activeTabId).toBe("tab_2");
    expect(state.environmentId).toBe("e2");
  });

  test.each([
    ["an unknown active id activates the first tab", "tab_99", [stored("tab_4", "a"), stored("tab_5", "b")], "tab_1"],
    ["no tabs leave none active", "tab_1", [], null],
  ])("%s", async (_name, activeTabId, tabs, expected) => {
    const h = await entered({
      ...emptyWorkspace(),
      requests: [request("r1")],
      tabs,
      meta: { samplesSeeded: true, activeTabId, environmentId: "" },
    });
    expect(h.state().activeTabId).toBe(expected);
  });

  test("an unknown stored environment leaves the selection made by hydrate", async () => {
    const h = await entered({
      ...emptyWorkspace(),
      requests: [request("r1")],
      environments: [environment("e1", [], { workspaceId: "other" }), environment("e2")],
      meta: { samplesSeeded: true, activeTabId: null, environmentId: "gone" },
    });
    expect(h.state().environmentId).toBe("e2");
  });

  test("a locked Load shows the failure data, saves nothing, and opening without secrets enters", async () => {
    const h = harness();
    h.native.workspace = new NativeError("locked", "the secrets key could not be unlocked");
    const failed = await h.workbench.start();
    expect(failed.ok || failed.screen.choices.map((c) => c.label)).toEqual([
      "Try again",
      "Remove saved secrets and open",
    ]);
    expect(h.state().guest).toBe(false);
    h.ops.setPanel(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.native.saves).toEqual([]);
    h.native.workspace = emptyWorkspace();
    expect((await h.workbench.start(true)).ok).toBe(true);
    expect(h.state().guest).toBe(true);
    // The secrets the user chose to remove leave the store at once.
    await vi.advanceTimersByTimeAsync(0);
    expect(h.native.saves).toHaveLength(1);
  });

  test("entering twice is ignored", async () => {
    const h = await entered();
    h.ops.enterGuest(loadedSnapshotOf({ ...emptyWorkspace(), requests: [request("x")] }));
    expect(h.state().requests).toHaveLength(3);
  });
});

describe("persistence trigger", () => {
  test("typing ten characters within 100 ms saves at most twice, the last with all ten", async () => {
    const h = await entered();
    await vi.advanceTimersByTimeAsync(300);
    const before = h.native.saves.length;
    for (let i = 1; i <= 10; i += 1) {
      h.ops.patchDraft({ url: `{{baseUrl}}/${"u".repeat(i)}` });
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(1000);
    const saves = h.native.saves.slice(before);
    expect(saves.length).toBeLessThanOrEqual(2);
    expect(saves.at(-1)?.tabs[0]?.draft.url).toBe(`{{baseUrl}}/${"u".repeat(10)}`);
    expect(h.state().lastSave).toBe("ok");
  });

  test("a failing save shows one notice however many changes were queued, and the next success sets ok", async () => {
    const h = await entered();
    await vi.advanceTimersByTimeAsync(300);
    h.native.saveAnswer = "manual";
    for (let i = 0; i < 5; i += 1) h.ops.patchDraft({ url: `x${i}` });
    h.native.finishSave(new NativeError("storage", "The disk is full."));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state().lastSave).toBe("error");
    const errors = h.notices.filter((n) => n.kind === "error");
    expect(errors).toEqual([
      { kind: "error", id: "native-save", title: "Your changes were not saved. The disk is full." },
    ]);
    h.native.saveAnswer = "immediate";
    h.ops.patchDraft({ url: "fixed" });
    await vi.advanceTimersByTimeAsync(300);
    expect(h.state().lastSave).toBe("ok");
    expect(h.native.saves.at(-1)?.tabs[0]?.draft.url).toBe("fixed");
  });

  test("flushing before the window closes saves the last keystroke at once", async () => {
    const h = await entered();
    await vi.advanceTimersByTimeAsync(300);
    h.ops.patchDraft({ url: "http://127.0.0.1/X" });
    await vi.advanceTimersByTimeAsync(60);
    h.ops.patchDraft({ url: "http://127.0.0.1/XY" });
    await expect(h.workbench.flushSaves()).resolves.toBe(true);
    expect(h.native.saves.at(-1)?.tabs[0]?.draft.url).toBe("http://127.0.0.1/XY");
  });

  test("flushing writes the state as entered, and retries what a failed save did not write", async () => {
    const h = await entered();
    await expect(h.workbench.flushSaves()).resolves.toBe(true);
    expect(h.native.saves).toHaveLength(1);
    h.native.saveFailure = new NativeError("storage", "The disk is full.");
    h.ops.patchDraft({ url: "http://127.0.0.1/lost" });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state().lastSave).toBe("error");
    // The page says it could not save, and the shell closes anyway.
    await expect(h.workbench.flushSaves()).resolves.toBe(false);
    h.native.saveFailure = null;
    await expect(h.workbench.flushSaves()).resolves.toBe(true);
    expect(h.native.saves.at(-1)?.tabs[0]?.draft.url).toBe("http://127.0.0.1/lost");
    expect(h.state().lastSave).toBe("ok");
  });

  test("a workbench not entered has nothing to save", async () => {
    const h = harness();
    await expect(h.workbench.flushSaves()).resolves.toBe(true);
    expect(h.native.saves).toEqual([]);
  });

  test("a document too large to save is named in the status bar, with no notice, until a save stores it", async () => {
    const h = await entered();
    await vi.advanceTimersByTimeAsync(300);
    h.native.saveAnswer = "manual";
    h.ops.patchDraft({ url: "big" });
    const sentence = "\u201cBig\u201d is larger than 16 MB and cannot be saved.";
    h.native.finishSave(new NativeError("document_too_large", sentence));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state().saveWarning).toBe(sentence);
    expect(h.notices.filter((n) => n.kind === "error")).toEqual([]);
    h.native.saveAnswer = "immediate";
    h.ops.patchDraft({ url: "small" });
    await vi.advanceTimersByTimeAsync(300);
    expect(h.state().lastSave).toBe("ok");
    expect(h.state().saveWarning).toBeNull();
  });

  test("view-only changes are not saved; the panel preference is written", async () => {
    const h = await entered();
    await vi.advanceTimersByTimeAsync(300);
    const before = h.native.saves.length;
    h.ops.setPalette(true);
    h.ops.toggleCollapsed("seed_col_guest");
    h.ops.setPanel(false);
    await vi.advanceTimersByTimeAsync(300);
    expect(h.native.saves.length).toBe(before);
    expect(h.stored.get("zembra-panel")).toBe("0");
  });
});

describe("sending", () => {
  test("Cancel is offered after 300 ms; a response lands on the tab and at the head of the history", async () => {
    const h = await entered();
    h.ops.patchDraft({ headers: [{ key: "X", value: "{{baseUrl}}", enabled: true }] });
    const sending = h.ops.send();
    expect(h.state().tabs[0]).toMatchObject({ sending: true, cancelReady: false });
    expect(h.native.sends[0]).toMatchObject({
      url: "https://jsonplaceholder.typicode.com/users",
      headers: [{ name: "X", value: "https://jsonplaceholder.typicode.com" }],
    });
    await vi.advanceTimersByTimeAsync(299);
    expect(h.state().tabs[0]?.cancelReady).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.state().tabs[0]?.cancelReady).toBe(true);
    h.native.finishSend(answer);
    await sending;
    const state = h.state();
    expect(state.tabs[0]).toMatchObject({ sending: false, cancelReady: false, response: { status: 201, timeMs: 42 } });
    expect(state.mobilePane).toBe("response");
    expect(state.history[0]).toMatchObject({
      userId: "",
      workspaceId: "guest",
      requestId: "seed_get_guest",
      status: 201,
      timeMs: 42,
      sizeBytes: 2,
      at: new Date(NOW).toISOString(),
      snapshot: { url: "{{baseUrl}}/users", headers: [{ key: "X", value: "{{baseUrl}}", enabled: true }] },
    });
    expect(state.history[0]?.id).toMatch(/^his_[0-9a-f-]{36}$/);
  });

  test("a bearer request keeps no auth in its history entry", async () => {
    const h = await entered();
    h.ops.patchDraft({ auth: { type: "bearer", token: "s3cret", hasValue: false, secretEdit: "set" } });
    const sending = h.ops.send();
    expect(h.native.sends[0]?.headers).toEqual([{ name: "Authorization", value: "Bearer s3cret" }]);
    expect(h.native.sends[0]?.hasSecrets).toBe(true);
    h.native.finishSend(answer);
    await sending;
    expect(h.state().history[0]?.snapshot.auth).toEqual({ type: "none" });
  });

  test("cancel says Cancelled and writes no entry; a sending tab is not sent twice", async () => {
    const h = await entered();
    const first = h.ops.send();
    h.native.finishSend(answer);
    await first;
    const second = h.ops.send();
    void h.ops.send();
    expect(h.native.sends).toHaveLength(2);
    h.ops.cancel();
    await second;
    // The pane says so and offers Retry; nothing is kept in the history for it.
    expect(h.state().tabs[0]).toMatchObject({
      sending: false,
      cancelReady: false,
      error: { code: "cancelled", message: "Cancelled." },
    });
    expect(h.state().history).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(400);
    expect(h.state().tabs[0]?.cancelReady).toBe(false);
  });

  test.each([
    [
      "a core failure",
      new NativeError("timeout", "The server took too long to answer."),
      { code: "timeout", message: "The server took too long to answer." },
    ],
    [
      "a failure without a code",
      new NativeError("native", "the workspace is not loaded"),
      { code: "upstream", message: "the workspace is not loaded" },
    ],
  ])("%s reaches the tab and the history keeps it with the error", async (_name, failure, error) => {
    const h = await entered();
    const sending = h.ops.send();
    h.native.finishSend(failure);
    await sending;
    expect(h.state().tabs[0]).toMatchObject({ sending: false, response: null, error });
    expect(h.state().history).toHaveLength(1);
    expect(h.state().history[0]).toMatchObject({ status: 0, sizeBytes: 0, error });
    // Opened again, the entry shows the error, not an empty response.
    h.ops.openHistory(h.state().history[0]?.id ?? "");
    expect(h.state().tabs.at(-1)?.error).toEqual(error);
  });

  test.each([
    ["a cURL command in the URL field", "  CURL\thttp://x"],
    ["an unknown variable fails before the core", "{{nope}}"],
  ])("%s", async (name, url) => {
    const h = await entered();
    h.ops.patchDraft({ url });
    await h.ops.send();
    expect(h.native.sends).toEqual([]);
    if (name.startsWith("an unknown")) {
      expect(h.state().tabs[0]?.error).toEqual({ code: "unknown_variable", message: "Unknown variable '{{nope}}'." });
      expect(h.state().history).toEqual([]);
    } else {
      expect(h.state().tabs[0]?.sending).toBe(false);
    }
  });

  // What "Send and download" waits for: only a response that landed on the tab.
  test.each([
    ["a response", (h: Harness) => h.native.finishSend(answer), true],
    ["a failure", (h: Harness) => h.native.finishSend(new NativeError("timeout", "Too long.")), false],
    ["a cancel", (h: Harness) => h.ops.cancel(), false],
    ["closing the tab", (h: Harness) => h.ops.closeTabs(["tab_1"]), false],
  ])("a send ended by %s gives the response its tab holds, else null", async (_name, end, gives) => {
    const h = await entered();
    const sending = h.ops.send();
    end(h);
    const got = await sending;
    expect(got).toBe(gives ? h.state().tabs[0]?.response : null);
    if (gives) expect(got).not.toBeNull();
  });

  test("closing a sending tab cancels its send", async () => {
    const h = await entered();
    const sending = h.ops.send();
    h.ops.closeTabs(["tab_1"]);
    await sending;
    expect(h.state().tabs).toEqual([]);
    expect(h.state().history).toEqual([]);
  });
});

describe("tab operations", () => {
  test("closing unsaved tabs shows one notice whose Undo reopens exactly them", async () => {
    const h = await entered();
    h.ops.patchDraft({ url: "changed" });
    h.ops.newRequest();
    h.ops.newRequest();
    h.ops.patchDraft({ url: "typed" });
    h.ops.closeTabs(["tab_2"]);
    expect(h.notices).toEqual([]);
    h.ops.closeTabs(["tab_1", "tab_3"]);
    const notice = h.notices.at(-1);
    expect(notice?.title).toBe("Closed 2 tabs without saving");
    notice?.action?.run();
    expect(h.state().tabs.map((t) => t.id)).toEqual(["tab_1", "tab_3"]);
    expect(h.state().tabs[0]?.draft.url).toBe("changed");
    h.ops.closeTabs(["tab_3"]);
    expect(h.notices.at(-1)?.title).toBe("Closed GET typed without saving");
  });

  test("a new request goes to the collection listed first, not the first one stored", async () => {
    const h = await entered();
    h.ops.createCollection("Shop");
    const shop = h.state().collections.at(-1);
    expect(h.state().collections[0]?.id).toBe("seed_col_guest");
    h.ops.newRequest();
    expect(h.state().tabs.at(-1)?.draft.collectionId).toBe(shop?.id);
  });

  test("the first save of a new draft asks where; later saves write it where it is, as one request", async () => {
    const h = await entered();
    h.ops.newRequest();
    const tabId = h.state().activeTabId ?? "";
    expect(h.state().tabs.at(-1)?.name).toBe("New request");
    h.ops.patchDraft({ url: "{{baseUrl}}/users?page=2" });
    expect(h.state().tabs.at(-1)?.name).toBe("GET /users");
    h.ops.save();
    expect(h.state().savePrompt).toEqual({ tabId });
    expect(h.state().requests.filter((r) => !r.id.startsWith("seed_"))).toEqual([]);
    const folderId = h.ops.createFolder("seed_col_guest", null, "Users") ?? "";
    h.ops.saveTo(tabId, { collectionId: "seed_col_guest", folderId }, "  List them  ");
    expect(h.state().savePrompt).toBeNull();
    h.ops.patchDraft({ url: "v2" });
    expect(h.state().tabs.at(-1)?.name).toBe("List them");
    h.ops.save();
    expect(h.state().savePrompt).toBeNull();
    const mine = h.state().requests.filter((r) => !r.id.startsWith("seed_"));
    expect(mine).toHaveLength(1);
    expect(mine[0]).toMatchObject({ name: "List them", url: "v2", collectionId: "seed_col_guest", folderId });
    expect(mine[0]?.id).toMatch(/^req_[0-9a-f]{8}$/);
    expect(h.notices.filter((n) => n.title === "Saved")).toHaveLength(2);
  });

  test("a draft with no collection to go to asks where, and is saved only where the user says", async () => {
    const h = await entered();
    h.ops.deleteCollection("seed_col_guest");
    h.ops.newRequest();
    h.ops.patchDraft({ url: "http://127.0.0.1/new" });
    const tabId = h.state().activeTabId ?? "";
    h.ops.save();
    expect(h.state().savePrompt).toEqual({ tabId });
    expect(h.state().requests).toEqual([]);
    expect(h.notices.some((n) => n.title === "Saved")).toBe(false);
    // Blank names and places that do not exist are refused; the dialog stays.
    h.ops.saveTo(tabId, { collectionId: "col_gone", folderId: null }, "Mine");
    h.ops.saveTo(tabId, { collectionId: "", folderId: null }, "Mine");
    expect(h.state().requests).toEqual([]);
    const collectionId = h.ops.createCollection(" Shop ") ?? "";
    h.ops.saveTo(tabId, { collectionId, folderId: "fld_gone" }, "  List orders ");
    expect(h.state().requests).toMatchObject([{ name: "List orders", collectionId, folderId: null }]);
    expect(h.state().tabs.at(-1)).toMatchObject({
      dirty: false,
      name: "List orders",
      draft: { collectionId, folderId: null, name: "List orders" },
    });
    expect(h.state().savePrompt).toBeNull();
    // From now on the request has its place: saving again asks nothing.
    h.ops.patchDraft({ url: "http://127.0.0.1/v2" });
    h.ops.save();
    expect(h.state().savePrompt).toBeNull();
    expect(h.state().requests.map((r) => r.url)).toEqual(["http://127.0.0.1/v2"]);
  });

  test("a draft whose collection is deleted while it is open asks where on save", async () => {
    const h = await entered();
    h.ops.newRequest();
    h.ops.patchDraft({ url: "http://127.0.0.1/kept" });
    h.ops.createCollection("Other");
    h.ops.deleteCollection("seed_col_guest");
    expect(h.state().tabs.at(-1)?.draft).toMatchObject({ collectionId: "", url: "http://127.0.0.1/kept" });
    h.ops.save();
    expect(h.state().savePrompt).not.toBeNull();
    expect(h.state().requests).toEqual([]);
    h.ops.closeSavePrompt();
    expect(h.state().savePrompt).toBeNull();
  });

  test("editing the sample request clears its mark; undoing a cURL import restores it", async () => {
    const parsed = {
      ok: true as const,
      method: "POST",
      url: "http://127.0.0.1/x",
      params: [],
      headers: [],
      body: { mode: "urlencoded" as const, content: "a=1&b=x+y" },
      auth: { type: "none" as const },
      ignored: ["-k", "--proxy"],
      warnings: ["file reads are not imported"],
    };
    const h = harness(emptyWorkspace(), { parseCurl: () => parsed });
    await h.workbench.start();
    h.ops.importCurl("curl -k ...");
    const tab = h.state().tabs[0];
    expect(tab?.draft).toMatchObject({ method: "POST", url: "http://127.0.0.1/x" });
    expect(tab?.draft.body.rows).toEqual([
      { key: "a", value: "1", enabled: true },
      { key: "b", value: "x y", enabled: true },
    ]);
    expect(h.state().requests[0]?.seeded).toBe(false);
    const notice = h.notices.at(-1);
    expect(notice).toMatchObject({
      title: "Imported from cURL",
      description: "Ignored: -k, --proxy. file reads are not imported",
    });
    notice?.action?.run();
    expect(h.state().tabs[0]).toMatchObject({ dirty: false, name: "List users", draft: { url: "{{baseUrl}}/users" } });
    expect(h.state().requests[0]?.seeded).toBe(true);
  });

  test("an unreadable cURL command shows the parse notice and changes nothing", async () => {
    const h = await entered();
    const before = h.state();
    h.ops.importCurl("curl");
    expect(h.state()).toBe(before);
    expect(h.notices.at(-1)).toEqual({ kind: "error", title: "This cURL command could not be parsed." });
  });

  test("duplicateTab inserts an unsaved dirty copy named as a copy", async () => {
    const h = await entered();
    h.ops.newRequest();
    h.ops.duplicateTab("tab_1");
    const [first, copy] = h.state().tabs;
    expect(copy).toMatchObject({
      id: "tab_3",
      name: "List users copy",
      dirty: true,
      draft: { name: "List users copy" },
    });
    expect(copy && "requestId" in copy).toBe(false);
    expect(copy?.draft.params).not.toBe(first?.draft.params);
    expect(h.state().activeTabId).toBe("tab_3");
  });

  test("openHistory opens the present request, or the snapshot once the request is gone", async () => {
    const h = await entered();
    const sending = h.ops.send();
    h.native.finishSend(answer);
    await sending;
    const entryId = h.state().history[0]?.id ?? "";
    h.ops.closeTabs(["tab_1"]);
    h.ops.openHistory(entryId);
    expect(h.state().tabs[0]).toMatchObject({
      name: "List users",
      historyMeta: { status: 201, timeMs: 42, sizeBytes: 2 },
    });
    expect(h.state().mobilePane).toBe("response");
    h.ops.deleteRequest("seed_get_guest");
    h.ops.openHistory(entryId);
    const reopened = h.state().tabs.at(-1);
    expect(reopened).toMatchObject({
      name: "GET /users",
      draft: { collectionId: "seed_col_guest", folderId: null, sortKey: "z" },
    });
    // A new draft: saving it makes a new request instead of bringing the deleted one back.
    expect(reopened && "requestId" in reopened).toBe(false);
    h.ops.save();
    expect(h.state().requests.map((r) => r.id)).not.toContain("seed_get_guest");
    h.ops.openHistory("missing");
    expect(h.state().tabs).toHaveLength(1);
  });

  test("a response recorded in a HAR file opens from the history as it was received", async () => {
    const h = harness(emptyWorkspace(), { importLocally: readImport });
    await h.workbench.start();
    await h.ops.importCatalog(
      har([harEntry({ status: 201, responseHeaders: [["X-Id", "7"]], content: { size: 8, text: '{"id":7}' } })]),
    );
    const [entry] = h.state().history;
    expect(entry?.recorded).toBeDefined();
    h.ops.openHistory(entry?.id ?? "");
    const tab = h.state().tabs.at(-1);
    expect(tab).toMatchObject({ name: "GET /items", requestId: entry?.requestId, historyMeta: null });
    expect(tab?.response).toMatchObject({
      status: 201,
      body: '{"id":7}',
      headers: [{ key: "x-id", value: "7", enabled: true }],
      timeMs: 121,
      sizeBytes: 8,
    });
    expect(tab?.response?.phases.map((phase) => phase.name)).toEqual(["DNS", "Connect", "TLS", "Waiting", "Download"]);
  });

  test("openRequest from Settings goes to Collections, from History stays", async () => {
    const h = await entered();
    h.ops.setMode("settings");
    h.ops.openRequest("seed_post_guest");
    expect(h.state().mode).toBe("collections");
    h.ops.setMode("history");
    h.ops.openRequest("seed_headers_guest");
    expect(h.state().mode).toBe("history");
    h.ops.openRequest("seed_post_guest");
    expect(h.state().tabs).toHaveLength(3);
    expect(h.state().activeTabId).toBe("tab_2");
  });
});

describe("catalog operations", () => {
  test("blank names and missing targets do nothing", async () => {
    const h = await entered();
    const before = h.state();
    h.ops.createCollection("   ");
    h.ops.renameCollection("nope", "x");
    h.ops.renameCollection("seed_col_guest", " ");
    h.ops.createFolder("nope", null, "F");
    h.ops.createFolder("seed_col_guest", "no-parent", "F");
    h.ops.createEnvironment("");
    h.ops.deleteEnvironment("nope");
    h.ops.duplicateRequest("nope");
    h.ops.setWorkspace("other");
    expect(h.state()).toBe(before);
  });

  test("create, rename and delete", async () => {
    const h = await entered();
    h.ops.createCollection("  Shop ");
    const created = h.state().collections.at(-1);
    expect(created).toMatchObject({ name: "Shop", workspaceId: "guest", variables: [] });
    expect(created?.id).toMatch(/^tmp_col_[0-9a-f]{8}$/);
    expect(created && "sortKey" in created).toBe(false);
    h.ops.createFolder(created?.id ?? "", null, "Orders");
    expect(h.state().folders[0]).toMatchObject({ name: "Orders", parentId: null, sortKey: `n${NOW}` });
    h.ops.renameCollection("seed_col_guest", "Mine");
    expect(h.state().collections.find((c) => c.id === "seed_col_guest")).toMatchObject({ name: "Mine", seeded: false });
    h.ops.createEnvironment("Staging");
    const staging = h.state().environments.at(-1);
    expect(h.state().environmentId).toBe(staging?.id);
    h.ops.renameEnvironment("seed_env_guest", "Prod");
    h.ops.setVariables([variable("k", "v")]);
    expect(h.state().environments.find((e) => e.id === staging?.id)?.variables).toEqual([variable("k", "v")]);
    h.ops.deleteEnvironment(staging?.id ?? "");
    expect(h.state().environmentId).toBe("seed_env_guest");
  });

  test("duplicates are dispatched collection first, then folders, then requests", async () => {
    const h = await entered();
    h.ops.duplicateCollection("seed_col_guest");
    const state = h.state();
    const copy = state.collections.at(-1);
    expect(copy).toMatchObject({ name: "Getting started copy", sortKey: "a0" });
    expect(state.requests.filter((r) => r.collectionId === copy?.id).map((r) => r.name)).toEqual([
      "List users",
      "Create a post",
      "Get a post",
    ]);
    h.ops.duplicateRequest("seed_get_guest");
    expect(h.state().requests.at(-1)).toMatchObject({ name: "List users copy", sortKey: "a0" });
  });

  test("importCatalog applies a real import and returns its result; importEnvironment selects the new one", async () => {
    const importLocally = vi.fn(async (workspaceId: string) => ({
      format: "postman" as const,
      label: "Postman collection v2.1",
      imported: 2,
      total: 2,
      failures: [],
      counts: { requests: 1, folders: 0, variables: 0, environments: 0, history: 0, secrets: [], collections: ["API"] },
      dryRun: false,
      collections: [collection("col_new", { workspaceId, name: "API" }), collection("seed_col_guest", { name: "dup" })],
      folders: [],
      requests: [request("req_new", { collectionId: "col_new" })],
      environments: [],
      history: [],
    }));
    const readEnvironmentFile = () => ({ name: "Imported", variables: [variable("a", "1")] });
    const h = harness(emptyWorkspace(), { importLocally, readEnvironmentFile });
    await h.workbench.start();
    h.ops.setMode("history");
    const result = await h.ops.importCatalog("{}");
    expect(importLocally).toHaveBeenCalledWith("guest", "{}", false, {});
    expect(result.imported).toBe(2);
    expect(h.state().mode).toBe("collections");
    expect(h.state().collections.map((c) => c.name)).toEqual(["Getting started", "API"]);
    h.ops.importEnvironment("{}");
    const imported = h.state().environments.at(-1);
    expect(imported).toMatchObject({ name: "Imported", variables: [variable("a", "1")] });
    expect(imported?.id).toMatch(/^tmp_env_/);
    expect(h.state().environmentId).toBe(imported?.id);
  });

  test("imports before the workspace is entered are refused", async () => {
    const h = harness();
    await expect(h.ops.importCatalog("{}")).rejects.toThrow("Choose a workspace before importing.");
    expect(() => h.ops.importEnvironment("{}")).toThrow("Choose a workspace before importing.");
  });
});
