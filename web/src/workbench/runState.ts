// The collection runner's part of the state: the runner panel, the run going
// on (or last ended) with its responses, and the runs the workspace keeps.
// Applied by the one reducer; pure like it.
import type { Action } from "./actions";
import type { RunEvent, RunResult, RunScopeChange, RunSummary, StopReason } from "./runRecords";
import { applyScopeChanges } from "./scopeState";
import type { WorkbenchState } from "./state";

/** A run as the workspace keeps it: what its reports carry, without responses or console lines. */
export interface StoredRun {
  id: string;
  collectionId: string;
  folderId: string | null;
  /** The collection's name, as the reports give it. */
  collection: string;
  /** What was run: the collection's name, or its folder's path. */
  target: string;
  /** Milliseconds since 1970. */
  startedAt: number;
  iterations: number;
  results: RunResult[];
  /** Null while the run goes on, and for a run that failed to start. */
  summary: RunSummary | null;
  stopped: StopReason;
  /** Results past the kept size were left out. */
  truncated: boolean;
}

export type RunStatus = "running" | "paused" | "stopping" | "done" | "failed";

/** The run of this session, with everything its results carry. */
export interface LiveRun extends StoredRun {
  status: RunStatus;
  environmentId: string | null;
  /** Requests planned in all: the checklist's length times the iterations. */
  total: number;
  /** The checklist's names, in order: the current request is read from it. */
  order: { id: string; name: string }[];
  error: string | null;
}

/** The runner panel: for which collection or folder, and which run it shows (null: the run's setup). */
export interface RunnerView {
  collectionId: string;
  folderId: string | null;
  shownRunId: string | null;
}

export const KEPT_RUNS_PER_COLLECTION = 20;
/** What the kept runs of one collection may take, as JSON text. */
export const KEPT_RUN_BYTES = 1 << 20;

/** A result as it is kept: no response, no console (they are large and carry what a script logged). */
export function keptResult(result: RunResult): RunResult {
  return { ...result, response: null, console: [] };
}

export function storedRunOf(run: LiveRun): StoredRun {
  const { status: _s, environmentId: _e, total: _t, order: _o, error: _r, ...stored } = run;
  return { ...stored, results: stored.results.map(keptResult) };
}

/** The runs kept with `run` first: at most 20 per collection, its oldest dropped past the size bound. */
export function keepRun(runs: readonly StoredRun[], run: StoredRun): StoredRun[] {
  let budget = KEPT_RUN_BYTES;
  let first = run;
  const size = (value: unknown) => JSON.stringify(value).length;
  const head = size({ ...run, results: [] });
  if (head + size(run.results) > budget) {
    // A run larger than the bound on its own keeps the results that fit.
    const results: RunResult[] = [];
    let used = head;
    for (const result of run.results) {
      used += size(result) + 1;
      if (used > budget) break;
      results.push(result);
    }
    first = { ...run, results, truncated: true };
  }
  budget -= size(first);
  const out: StoredRun[] = [first];
  let count = 1;
  for (const kept of runs) {
    if (kept.id === run.id) continue;
    if (kept.collectionId !== run.collectionId) {
      out.push(kept);
      continue;
    }
    const bytes = size(kept);
    if (count >= KEPT_RUNS_PER_COLLECTION || bytes > budget) continue;
    count += 1;
    budget -= bytes;
    out.push(kept);
  }
  return out;
}

/** The request going now: the one after the last result in the checklist, or the first. */
export function currentRequestOf(run: LiveRun): string | null {
  if (run.status !== "running" && run.status !== "paused") return null;
  const last = run.results[run.results.length - 1];
  if (!last) return run.order[0]?.name ?? null;
  const at = run.order.findIndex((item) => item.id === last.requestId);
  return run.order[(at + 1) % Math.max(1, run.order.length)]?.name ?? null;
}

export function isGoing(run: LiveRun): boolean {
  return run.status === "running" || run.status === "paused" || run.status === "stopping";
}

function withLive(state: WorkbenchState, runId: string, change: (run: LiveRun) => LiveRun): WorkbenchState {
  return state.liveRun?.id === runId ? { ...state, liveRun: change(state.liveRun) } : state;
}

function onEvent(run: LiveRun, event: RunEvent): LiveRun {
  switch (event.type) {
    case "start":
      return {
        ...run,
        collection: event.collection,
        iterations: event.iterations,
        total: event.requests * event.iterations,
      };
    case "iteration":
      return run;
    case "result":
      return { ...run, results: [...run.results, event.result] };
    case "end":
      return { ...run, summary: event.summary, stopped: event.stopped };
  }
}

function keepChanges(state: WorkbenchState, run: LiveRun, changes: readonly RunScopeChange[]): WorkbenchState {
  let next = state;
  for (const { scope, changes: set } of changes) {
    const ownerId =
      scope === "environment" ? run.environmentId : scope === "collection" ? run.collectionId : state.workspaceId;
    if (ownerId !== null) next = applyScopeChanges(next, { type: "scope-changes", scope, ownerId, changes: set });
  }
  return next;
}

type RunAction = Extract<
  Action,
  { type: "runner-open" | "runner-close" | "runner-show" | "runs-loaded" | `run-${string}` }
>;

export function isRunAction(action: Action): action is RunAction {
  return action.type.startsWith("run-") || action.type.startsWith("runner-") || action.type === "runs-loaded";
}

export function runReducer(state: WorkbenchState, action: RunAction): WorkbenchState {
  switch (action.type) {
    case "runner-open": {
      // A run still going for this collection is what its runner shows.
      const live = state.liveRun;
      const going = live && isGoing(live) && live.collectionId === action.collectionId ? live.id : null;
      return { ...state, runner: { collectionId: action.collectionId, folderId: action.folderId, shownRunId: going } };
    }
    case "runner-close":
      return { ...state, runner: null };
    case "runner-show":
      return state.runner ? { ...state, runner: { ...state.runner, shownRunId: action.runId } } : state;
    case "runs-loaded":
      return { ...state, runs: action.runs };
    case "run-start":
      return {
        ...state,
        liveRun: action.run,
        runner: { collectionId: action.run.collectionId, folderId: action.run.folderId, shownRunId: action.run.id },
      };
    case "run-event":
      return withLive(state, action.runId, (run) => onEvent(run, action.event));
    case "run-pause":
      return withLive(state, action.runId, (run) =>
        run.status === "running" || run.status === "paused"
          ? { ...run, status: action.paused ? "paused" : "running" }
          : run,
      );
    case "run-stop":
      return withLive(state, action.runId, (run) =>
        run.status === "running" || run.status === "paused" ? { ...run, status: "stopping" } : run,
      );
    case "run-end": {
      const live = state.liveRun;
      if (live?.id !== action.runId) return state;
      const ended: LiveRun = { ...live, status: "done", summary: action.summary, stopped: action.stopped };
      const next = { ...state, liveRun: ended, runs: keepRun(state.runs, storedRunOf(ended)) };
      return action.changes ? keepChanges(next, ended, action.changes) : next;
    }
    case "run-fail":
      return withLive(state, action.runId, (run) => ({ ...run, status: "failed", error: action.message }));
    default:
      return state;
  }
}

function isRecordOf(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A kept run as read from the store: one whose shape is not a run's is left out rather than drawn broken. */
export function isStoredRun(value: unknown): value is StoredRun {
  if (!isRecordOf(value)) return false;
  return (
    typeof value.id === "string" &&
    typeof value.collectionId === "string" &&
    typeof value.collection === "string" &&
    typeof value.target === "string" &&
    typeof value.startedAt === "number" &&
    typeof value.iterations === "number" &&
    Array.isArray(value.results) &&
    value.results.every(
      (result) => isRecordOf(result) && typeof result.name === "string" && Array.isArray(result.tests),
    ) &&
    (value.summary === null || isRecordOf(value.summary))
  );
}
