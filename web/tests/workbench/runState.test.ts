import { describe, expect, test } from "vitest";
import type { Action } from "../../src/workbench/actions";
import { loadedSnapshotOf, savedSnapshotOf, workspaceRecordOf } from "../../src/workbench/persistence";
import { workbenchReducer } from "../../src/workbench/reducer";
import type { RunResult, RunSummary } from "../../src/workbench/runRecords";
import {
  currentRequestOf,
  KEPT_RUN_BYTES,
  KEPT_RUNS_PER_COLLECTION,
  keepRun,
  type LiveRun,
  type StoredRun,
} from "../../src/workbench/runState";
import type { WorkbenchState } from "../../src/workbench/state";
import { emptyWorkspace } from "./fakeNative";
import { collection, deepFreeze, environment, stateWith, variable } from "./fixtures";
import { harness } from "./harness";

function apply(state: WorkbenchState, ...actions: Action[]): WorkbenchState {
  return actions.reduce((current, action) => workbenchReducer(deepFreeze(current), action), state);
}

function result(sequence: number, fields: Partial<RunResult> = {}): RunResult {
  return {
    sequence,
    iteration: 1,
    requestId: `r${sequence}`,
    name: `R${sequence}`,
    path: `R${sequence}`,
    method: "GET",
    url: "{{base}}/x",
    status: 200,
    timeMs: 5,
    sizeBytes: 2,
    phases: [],
    tests: [],
    error: null,
    failed: false,
    console: [{ kind: "note", text: "token tok-1" }],
    response: {
      status: 200,
      headers: [],
      body: "secret body",
      encoding: "utf-8",
      durationMs: 5,
      sizeBytes: 2,
      phases: [],
    },
    ...fields,
  };
}

const summary: RunSummary = {
  requests: 2,
  failedRequests: 0,
  tests: 0,
  failedTests: 0,
  skippedTests: 0,
  averageMs: 5,
  minMs: 5,
  maxMs: 5,
  p95Ms: 5,
  phases: [],
  durationMs: 12,
};

function live(id: string, fields: Partial<LiveRun> = {}): LiveRun {
  return {
    id,
    collectionId: "col_1",
    folderId: null,
    collection: "API",
    target: "API",
    startedAt: 1000,
    iterations: 1,
    results: [],
    summary: null,
    stopped: null,
    truncated: false,
    status: "running",
    environmentId: "env_1",
    total: 2,
    order: [
      { id: "r1", name: "R1" },
      { id: "r2", name: "R2" },
    ],
    error: null,
    ...fields,
  };
}

function stored(id: string, collectionId: string, results: RunResult[] = []): StoredRun {
  return { ...live(id), collectionId, results } as StoredRun;
}

describe("a run in the state", () => {
  const base = stateWith({
    collections: [collection("col_1", { variables: [variable("token", "old")] })],
    environments: [environment("env_1", [variable("user", "ada")])],
  });

  test("results come in, the end keeps the run without responses or console and applies the kept changes", () => {
    const ended = apply(
      base,
      { type: "run-start", run: live("run_1") },
      { type: "run-event", runId: "run_1", event: { type: "start", collection: "API", requests: 2, iterations: 3 } },
      { type: "run-event", runId: "run_1", event: { type: "result", result: result(1) } },
      // An event of another run changes nothing.
      { type: "run-event", runId: "run_0", event: { type: "result", result: result(9) } },
      {
        type: "run-end",
        runId: "run_1",
        summary,
        stopped: null,
        changes: [
          { scope: "collection", changes: [{ key: "token", value: "new" }] },
          { scope: "environment", changes: [{ key: "user", value: null }] },
        ],
      },
    );
    expect(ended.liveRun?.status).toBe("done");
    expect(ended.liveRun?.total).toBe(6);
    expect(ended.liveRun?.results.map((r) => r.sequence)).toEqual([1]);
    expect(ended.liveRun?.results[0]?.response?.body).toBe("secret body");
    expect(ended.runs).toHaveLength(1);
    expect(ended.runs[0]?.results[0]?.response).toBeNull();
    expect(ended.runs[0]?.results[0]?.console).toEqual([]);
    expect(JSON.stringify(ended.runs)).not.toContain('status":"done');
    expect(ended.collections[0]?.variables).toEqual([variable("token", "new")]);
    expect(ended.environments[0]?.variables).toEqual([]);
    expect(ended.runner?.shownRunId).toBe("run_1");
  });

  test("pause and stop only touch a run that goes; a failed start is not kept", () => {
    const paused = apply(
      base,
      { type: "run-start", run: live("run_1") },
      { type: "run-pause", runId: "run_1", paused: true },
    );
    expect(paused.liveRun?.status).toBe("paused");
    const failed = apply(paused, {
      type: "run-fail",
      runId: "run_1",
      message: "Line 3 of the data file is not valid CSV.",
    });
    expect(failed.liveRun?.error).toContain("Line 3");
    expect(apply(failed, { type: "run-pause", runId: "run_1", paused: false }).liveRun?.status).toBe("failed");
    expect(apply(failed, { type: "run-stop", runId: "run_1" }).liveRun?.status).toBe("failed");
    expect(failed.runs).toEqual([]);
  });

  test("the runner opened again for a collection shows its run while it goes", () => {
    const going = apply(base, { type: "run-start", run: live("run_1") }, { type: "runner-close" });
    expect(apply(going, { type: "runner-open", collectionId: "col_1", folderId: null }).runner?.shownRunId).toBe(
      "run_1",
    );
    expect(apply(going, { type: "runner-open", collectionId: "col_2", folderId: null }).runner?.shownRunId).toBeNull();
    const ended = apply(going, { type: "run-end", runId: "run_1", summary, stopped: null }, { type: "runner-close" });
    expect(apply(ended, { type: "runner-open", collectionId: "col_1", folderId: null }).runner?.shownRunId).toBeNull();
  });

  test("the request under way is the one after the last result in the checklist", () => {
    expect(currentRequestOf(live("a"))).toBe("R1");
    expect(currentRequestOf(live("a", { results: [result(1)] }))).toBe("R2");
    expect(currentRequestOf(live("a", { results: [result(1), result(2)] }))).toBe("R1");
    expect(currentRequestOf(live("a", { status: "done" }))).toBeNull();
  });
});

describe("the runs kept", () => {
  test("at most twenty per collection, newest first, other collections untouched", () => {
    let runs: StoredRun[] = [stored("other", "col_2")];
    for (let n = 0; n < KEPT_RUNS_PER_COLLECTION + 5; n++) runs = keepRun(runs, stored(`run_${n}`, "col_1"));
    const own = runs.filter((run) => run.collectionId === "col_1");
    expect(own).toHaveLength(KEPT_RUNS_PER_COLLECTION);
    expect(own[0]?.id).toBe(`run_${KEPT_RUNS_PER_COLLECTION + 4}`);
    expect(runs.some((run) => run.id === "other")).toBe(true);
  });

  test("the size bound drops the oldest, and cuts a run too large on its own", () => {
    const big = (count: number) =>
      Array.from({ length: count }, (_, n) => result(n + 1, { url: "x".repeat(1000), response: null, console: [] }));
    const one = JSON.stringify(big(1)[0]).length + 1;
    // Two such runs fit in the bound, three do not.
    const half = Math.floor(KEPT_RUN_BYTES / one / 2) - 5;
    const kept = keepRun(
      [stored("older", "col_1", big(half)), stored("oldest", "col_1", big(half))],
      stored("new", "col_1", big(half)),
    );
    expect(kept.map((run) => run.id)).toEqual(["new", "older"]);
    const huge = keepRun([], stored("huge", "col_1", big(2 * half + 50)));
    expect(huge[0]?.truncated).toBe(true);
    expect(JSON.stringify(huge).length).toBeLessThanOrEqual(KEPT_RUN_BYTES);
    expect(huge[0]?.results.map((r) => r.sequence)).toEqual(
      Array.from({ length: huge[0]?.results.length ?? 0 }, (_, n) => n + 1),
    );
  });

  test("they cross Save and Load, and a kept run of the wrong shape is left out", () => {
    const state = apply(stateWith(), {
      type: "runs-loaded",
      runs: [stored("run_1", "col_1", [result(1, { response: null, console: [] })])],
    });
    const record = workspaceRecordOf(savedSnapshotOf(state));
    const back = loadedSnapshotOf({
      ...record,
      runs: [...(record.runs ?? []), { id: 3 }, "text", { ...stored("x", "c"), results: [1] }],
    });
    expect(back.runs.map((run) => run.id)).toEqual(["run_1"]);
    expect(back.runs[0]?.results[0]?.name).toBe("R1");
  });
});

describe("Run collection… from quick open", () => {
  test("runs what the tree picked out, else the active tab's collection, else the first; none is said", async () => {
    const { ops, state, workbench, notices } = harness({
      ...emptyWorkspace(),
      collections: [collection("col_1", { name: "A", sortKey: "a" }), collection("col_2", { name: "B", sortKey: "b" })],
      folders: [{ id: "f_2", collectionId: "col_2", parentId: null, name: "Users", sortKey: "a" }],
      meta: { samplesSeeded: true },
    });
    await workbench.start();
    ops.openRunnerForSelection();
    expect(state().runner).toMatchObject({ collectionId: "col_1", folderId: null });
    workbench.store.dispatch({ type: "tree-reveal", id: "f_2", unfold: [] });
    ops.openRunnerForSelection();
    expect(state().runner).toMatchObject({ collectionId: "col_2", folderId: "f_2" });
    workbench.store.dispatch({ type: "collection-remove", id: "col_1" });
    workbench.store.dispatch({ type: "collection-remove", id: "col_2" });
    ops.closeRunner();
    ops.openRunnerForSelection();
    expect(state().runner).toBeNull();
    expect(notices.at(-1)?.title).toBe("There is no collection to run.");
  });
});
