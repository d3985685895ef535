// Scripts in the workbench: which scripts a send runs and in what order, the
// question before scripts that came with an import, where what they set
// lands, and how a failure reaches the tab.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Response, Workspace } from "../../src/model/bridgeRecords";
import type { Scripts, Variable } from "../../src/model/documents";
import { applyVariableChanges } from "../../src/workbench/scopeChanges";
import { IMPORTED_LEFT_OUT, importedScriptsOf, scriptChainOf, trustStateOf } from "../../src/workbench/scriptChain";
import { emptyOutcome, emptyWorkspace } from "./fakeNative";
import { collection, environment, folder, request, variable } from "./fixtures";
import { harness } from "./harness";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const answer: Response = {
  status: 200,
  headers: [],
  body: '{"token":"t"}',
  encoding: "utf-8",
  durationMs: 3,
  sizeBytes: 13,
  phases: [],
};

const own = (source: string) => ({ source });
const imported = (source: string) => ({ source, imported: true as const });

describe("applying what scripts set", () => {
  const secretRow: Variable = { ...variable("token", "old", { secret: true }), hasValue: true, secretEdit: "keep" };
  test.each<[string, Variable[], Parameters<typeof applyVariableChanges>[1], Variable[]]>([
    [
      "a set replaces the first enabled row",
      [variable("a", "1"), variable("a", "2")],
      [{ key: "a", value: "3" }],
      [variable("a", "3"), variable("a", "2")],
    ],
    [
      "a secret key stays secret and its new value is to be sealed",
      [secretRow],
      [{ key: "token", value: "new", secret: true }],
      [{ ...secretRow, value: "new", hasValue: true, secretEdit: "set" }],
    ],
    ["a new key is added, enabled and plain", [], [{ key: "b", value: "1" }], [variable("b", "1")]],
    [
      "a new key is secret when a disabled namesake is",
      [variable("k", "x", { secret: true, enabled: false })],
      [{ key: "k", value: "v" }],
      [
        variable("k", "x", { secret: true, enabled: false }),
        { ...variable("k", "v", { secret: true }), hasValue: true, secretEdit: "set" },
      ],
    ],
    [
      "an unset removes every enabled row of the key, so none shows through",
      [variable("a", "1"), variable("a", "2"), variable("a", "3", { enabled: false })],
      [{ key: "a", value: null }],
      [variable("a", "3", { enabled: false })],
    ],
    [
      "changes apply in order",
      [],
      [
        { key: "a", value: "1" },
        { key: "a", value: null },
        { key: "a", value: "2" },
      ],
      [variable("a", "2")],
    ],
  ])("%s", (_what, before, changes, after) => {
    expect(applyVariableChanges(before, changes)).toEqual(after);
  });

  test("nothing changed gives the same list, so nothing is saved", () => {
    const rows = [variable("a", "1")];
    expect(applyVariableChanges(rows, [{ key: "a", value: "1" }])).toBe(rows);
    expect(applyVariableChanges(rows, [{ key: "zz", value: null }])).toBe(rows);
  });
});

describe("the chain of a request", () => {
  const state = {
    collections: [collection("col_1", { name: "Shop", scripts: { preRequest: imported("a") } })],
    folders: [
      folder("f_out", { name: "Out", scripts: { postResponse: own("b") } }),
      folder("f_in", { name: "In", parentId: "f_out" }),
      folder("f_other", { collectionId: "col_2", name: "Other" }),
    ],
    requests: [request("r1", { folderId: "f_in", scripts: { postResponse: imported("c\nd") } })],
  };

  test("collection, then the folders from the outermost, then the request", () => {
    const draft = { ...request("r1", { folderId: "f_in" }), scripts: { preRequest: own("x") } };
    expect(scriptChainOf(state, draft, "r1", "List").map((owner) => [owner.kind, owner.name])).toEqual([
      ["collection", "Shop"],
      ["folder", "Out"],
      ["folder", "In"],
      ["request", "List"],
    ]);
  });

  test.each<[string, Scripts | undefined, "allowed" | "denied" | undefined, string]>([
    ["only the user's own scripts run without asking", { preRequest: own("x") }, undefined, "run"],
    ["imported scripts ask while undecided", { preRequest: imported("x") }, undefined, "ask"],
    ["an allowed collection runs them", { preRequest: imported("x") }, "allowed", "run"],
    ["a denied collection leaves them out", { preRequest: imported("x") }, "denied", "leave-out"],
    ["a blank imported script asks nothing", { preRequest: imported("  ") }, undefined, "run"],
  ])("%s", (_what, scripts, scriptTrust, expected) => {
    const chain = [{ kind: "request" as const, id: "r", name: "r", ...(scripts ? { scripts } : {}) }];
    expect(trustStateOf(collection("c", scriptTrust ? { scriptTrust } : {}), chain)).toBe(expected);
  });

  test("the question lists every imported script of the collection, its own and below", () => {
    expect(importedScriptsOf(state, "col_1")).toEqual([
      { owner: "Shop", phase: "preRequest", lines: 1 },
      { owner: "r1", phase: "postResponse", lines: 2 },
    ]);
  });
});

function workspaceWithScripts(scripts: Scripts, scriptTrust?: "allowed" | "denied"): Workspace {
  const saved = request("r1", { name: "Login", url: "http://127.0.0.1:9/login", scripts });
  return {
    ...emptyWorkspace(),
    collections: [
      collection("col_1", { name: "Shop", variables: [variable("c", "1")], ...(scriptTrust ? { scriptTrust } : {}) }),
    ],
    requests: [saved],
    environments: [environment("env_1", [variable("token", "", { secret: true })])],
    tabs: [{ id: "t", requestId: "r1", name: "Login", dirty: false, draft: { ...saved } }],
    meta: { samplesSeeded: true, activeTabId: "t", environmentId: "env_1" },
  };
}

async function enteredWith(workspace: Workspace) {
  const h = harness(workspace);
  expect((await h.workbench.start()).ok).toBe(true);
  return h;
}

describe("sending with scripts", () => {
  test("a workspace with scripts starts the helper as it is entered; one without does when scripts arrive", async () => {
    expect((await enteredWith(workspaceWithScripts({ preRequest: own("1") }))).native.prepared).toBe(1);
    const h = await enteredWith(workspaceWithScripts({}));
    expect(h.native.prepared).toBe(0);
    h.ops.setVariables([variable("token", "x")]);
    expect(h.native.prepared).toBe(0);
    // An import lands its collection with its scripts: the helper starts then, and only once.
    const arrived = collection("col_2", { name: "Imported", scripts: { preRequest: imported("1") } });
    h.workbench.store.dispatch({ type: "collection-upsert", collection: arrived });
    h.workbench.store.dispatch({ type: "collection-upsert", collection: { ...arrived, name: "Renamed" } });
    expect(h.native.prepared).toBe(1);
  });

  test("each script gets the time limit the settings hold at the time of the send", async () => {
    let limit = 5000;
    const h = harness(workspaceWithScripts({ preRequest: own("1") }), {}, { scriptTimeLimitMs: () => limit });
    await h.workbench.start();
    for (const next of [5000, 30_000]) {
      limit = next;
      const sending = h.ops.send();
      await vi.advanceTimersByTimeAsync(0);
      h.native.finishSend(answer);
      await sending;
    }
    expect(h.native.jobs.map((job) => job.timeLimitMs)).toEqual([5000, 30_000]);
  });

  test("a saved request opened in a tab brings its scripts, copied, and a send runs them", async () => {
    const h = await enteredWith({ ...workspaceWithScripts({ preRequest: own("1") }), tabs: [] });
    h.ops.openRequest("r1");
    const draft = h.state().tabs[0]?.draft;
    expect(draft?.scripts).toEqual({ preRequest: own("1") });
    expect(draft?.scripts).not.toBe(h.state().requests[0]?.scripts);
    const sending = h.ops.send();
    await vi.advanceTimersByTimeAsync(0);
    h.native.finishSend(answer);
    await sending;
    expect(h.native.jobs.map((job) => job.source)).toEqual(["1"]);
  });

  test("imported scripts wait for the question; allowing runs them and is remembered", async () => {
    const h = await enteredWith(workspaceWithScripts({ postResponse: imported("pm.test('x', () => {})") }));
    const sending = h.ops.send();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state().trustPrompt).toEqual({ tabId: h.state().activeTabId, collectionId: "col_1" });
    expect(h.native.sends).toEqual([]);
    h.ops.answerTrust("allow");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state().trustPrompt).toBeNull();
    expect(h.state().collections[0]?.scriptTrust).toBe("allowed");
    h.native.finishSend(answer);
    await sending;
    expect(h.native.jobs.map((job) => [job.name, job.event])).toEqual([["Login › Post-response", "test"]]);

    // The answer holds for the next send.
    const again = h.ops.send();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state().trustPrompt).toBeNull();
    h.native.finishSend(answer);
    await again;
    expect(h.native.jobs).toHaveLength(2);
  });

  test("refusing sends without the imported scripts, the user's own still run, and the console says so", async () => {
    const h = await enteredWith(
      workspaceWithScripts({ preRequest: own("pm.variables.set('a', 1)"), postResponse: imported("x") }),
    );
    const sending = h.ops.send();
    await vi.advanceTimersByTimeAsync(0);
    h.ops.answerTrust("deny");
    await vi.advanceTimersByTimeAsync(0);
    h.native.finishSend(answer);
    await sending;
    expect(h.state().collections[0]?.scriptTrust).toBe("denied");
    expect(h.native.jobs.map((job) => job.event)).toEqual(["prerequest"]);
    expect(h.state().tabs[0]?.scriptReport?.console[0]).toEqual({ kind: "note", text: IMPORTED_LEFT_OUT });
  });

  test("closing the question ends the send without a trace; so does Cancel while it is asked", async () => {
    const h = await enteredWith(workspaceWithScripts({ preRequest: imported("x") }));
    const first = h.ops.send();
    await vi.advanceTimersByTimeAsync(0);
    h.ops.answerTrust("dismissed");
    expect(await first).toBeNull();
    const second = h.ops.send();
    await vi.advanceTimersByTimeAsync(0);
    h.ops.cancel();
    expect(await second).toBeNull();
    expect(h.state().tabs[0]).toMatchObject({ sending: false, error: null, response: null });
    expect(h.state().trustPrompt).toBeNull();
    expect(h.state().collections[0]?.scriptTrust).toBeUndefined();
    expect(h.native.sends).toEqual([]);
  });

  test("what a script sets lands in its scope: secret stays secret; the tab keeps the report", async () => {
    const h = await enteredWith(workspaceWithScripts({ postResponse: own("login") }));
    h.native.runScript = () => ({
      ...emptyOutcome(),
      changes: {
        local: [{ key: "gone", value: "1" }],
        environment: [{ key: "token", value: "t", secret: true }],
        collection: [{ key: "c", value: "2" }],
        globals: [{ key: "g", value: "3" }],
      },
      tests: [{ name: "ok", status: "passed", message: "" }],
    });
    const sending = h.ops.send();
    h.native.finishSend(answer);
    await sending;
    const state = h.state();
    expect(state.environments[0]?.variables).toEqual([
      { ...variable("token", "t", { secret: true }), hasValue: true, secretEdit: "set" },
    ]);
    expect(state.collections[0]?.variables).toEqual([variable("c", "2")]);
    expect(state.globals).toEqual([{ id: "glb_guest", workspaceId: "guest", variables: [variable("g", "3")] }]);
    expect(state.tabs[0]?.scriptReport?.tests).toEqual([{ name: "ok", status: "passed", message: "" }]);
    expect(state.tabs[0]?.response?.status).toBe(200);
    // And they are saved with the workspace.
    await vi.advanceTimersByTimeAsync(2000);
    expect(h.native.saves.at(-1)?.globals).toEqual(state.globals);
  });

  test("a pre-request script that fails stops the send; the tab says where", async () => {
    const h = await enteredWith(workspaceWithScripts({ preRequest: own("oops") }));
    h.native.runScript = () => ({
      ...emptyOutcome(),
      error: { kind: "script", message: "ReferenceError: oops is not defined", line: 1, column: 1 },
    });
    expect(await h.ops.send()).toBeNull();
    expect(h.native.sends).toEqual([]);
    expect(h.state().tabs[0]?.error).toEqual({
      code: "script",
      message:
        "The request was not sent: “Login › Pre-request” failed at line 1, column 1. ReferenceError: oops is not defined.",
    });
  });
});
