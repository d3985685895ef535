// A run's setup: the environment, iterations, a data file, the delay, stop on
// the first failure, keeping variable changes, and the requests in the order
// they run (drag a row, or Alt+↑/↓, to move it for this run). Below, the
// runs kept for this collection.
import { type FormEvent, useMemo, useState } from "react";
import type { Collection } from "../../model/documents";
import { Button } from "../../ui/button";
import { Checkbox } from "../../ui/checkbox";
import { Input } from "../../ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";
import { messageOf } from "../../native/errors";
import { formatTime } from "../format";
import { methodLabel, methodTint } from "../sidebar/MethodBadge";
import { useStore } from "../StoreProvider";
import { isGoing } from "../../workbench/runState";
import { type ChecklistRow, checklistOf, moveRow } from "./runRows";

const NO_ENVIRONMENT = "none";
export const SCRIPTS_QUESTION = "This collection has scripts that came with it. Run them in this run?";

function Field({ label, htmlFor, children }: { label: string; htmlFor: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={htmlFor} className="text-xs font-medium text-slate-600 dark:text-slate-400">
        {label}
      </label>
      {children}
    </div>
  );
}

function wholeNumber(text: string, least: number): number | null {
  if (!/^\d+$/.test(text.trim())) return null;
  const value = Number(text.trim());
  return value >= least ? value : null;
}

export function RunSetup({ collection }: { collection: Collection }) {
  const store = useStore();
  const { state } = store;
  const folderId = state.runner?.folderId ?? null;
  const [environmentId, setEnvironmentId] = useState(state.environmentId || NO_ENVIRONMENT);
  const [iterations, setIterations] = useState("1");
  const [dataFile, setDataFile] = useState<string | null>(null);
  const [delay, setDelay] = useState("0");
  const [bail, setBail] = useState(false);
  const [keepChanges, setKeepChanges] = useState(true);
  const initial = useMemo(() => checklistOf(state, collection.id, folderId), [state, collection.id, folderId]);
  const [rows, setRows] = useState<ChecklistRow[]>(initial);
  const [dragged, setDragged] = useState<number | null>(null);
  const [fileError, setFileError] = useState<string | null>(null);

  const environments = state.environments.filter((environment) => environment.workspaceId === state.workspaceId);
  const iterationCount = iterations.trim() === "" && dataFile !== null ? null : wholeNumber(iterations, 1);
  const delayMs = wholeNumber(delay, 0);
  const chosen = rows.filter((row) => row.checked);
  const asksTrust =
    collection.scriptTrust !== "allowed" && collection.scriptTrust !== "denied" && initial.some((row) => row.leavesOut);
  const busy = state.liveRun !== null && isGoing(state.liveRun);
  const valid = !busy && chosen.length > 0 && delayMs !== null && (iterationCount !== null || iterations.trim() === "");
  const kept = state.runs.filter((run) => run.collectionId === collection.id);

  function submit(event: FormEvent) {
    event.preventDefault();
    if (!valid || delayMs === null) return;
    void store.startRun({
      collectionId: collection.id,
      folderId,
      environmentId: environmentId === NO_ENVIRONMENT ? null : environmentId,
      iterations: iterationCount,
      dataFile,
      delayMs,
      bail,
      keepChanges,
      requests: chosen.map(({ id, name }) => ({ id, name })),
    });
  }

  async function chooseFile() {
    setFileError(null);
    try {
      const path = await store.chooseDataFile();
      if (path !== null) {
        setDataFile(path);
        setIterations("");
      }
    } catch (failure) {
      setFileError(messageOf(failure));
    }
  }

  function move(from: number, to: number) {
    setRows((current) => moveRow(current, from, to));
  }

  return (
    <form onSubmit={submit} className="flex flex-col gap-4" aria-label="Run setup">
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Field label="Environment" htmlFor="run-environment">
          <Select value={environmentId} onValueChange={setEnvironmentId}>
            <SelectTrigger id="run-environment" aria-label="Environment">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value={NO_ENVIRONMENT}>No environment</SelectItem>
              {environments.map((environment) => (
                <SelectItem key={environment.id} value={environment.id}>
                  {environment.name}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </Field>
        <Field label="Iterations" htmlFor="run-iterations">
          <Input
            id="run-iterations"
            inputMode="numeric"
            value={iterations}
            placeholder={dataFile ? "One per data row" : "1"}
            onChange={(event) => setIterations(event.target.value)}
          />
        </Field>
        <Field label="Delay between requests (ms)" htmlFor="run-delay">
          <Input id="run-delay" inputMode="numeric" value={delay} onChange={(event) => setDelay(event.target.value)} />
        </Field>
        <Field label="Data file (CSV or JSON)" htmlFor="run-data">
          <div className="flex min-w-0 items-center gap-2">
            <Button
              id="run-data"
              type="button"
              variant="secondary"
              size="sm"
              aria-label="Choose data file"
              onClick={() => void chooseFile()}
            >
              {dataFile ? "Change…" : "Choose…"}
            </Button>
            {dataFile ? (
              <>
                <span className="min-w-0 truncate text-xs" title={dataFile} data-testid="run-data-file">
                  {dataFile.split("/").pop()}
                </span>
                <Button type="button" variant="ghost" size="sm" onClick={() => setDataFile(null)}>
                  Clear
                </Button>
              </>
            ) : null}
          </div>
        </Field>
      </div>
      {fileError ? <p className="text-sm text-red-600">{fileError}</p> : null}
      <div className="flex flex-wrap gap-6 text-sm">
        <span className="flex items-center gap-2">
          <Checkbox id="run-bail" checked={bail} onCheckedChange={(on) => setBail(on === true)} />
          <label htmlFor="run-bail">Stop on first failure</label>
        </span>
        <span className="flex items-center gap-2">
          <Checkbox id="run-keep" checked={keepChanges} onCheckedChange={(on) => setKeepChanges(on === true)} />
          <label htmlFor="run-keep">Keep variable changes</label>
        </span>
      </div>
      {asksTrust ? (
        <div className="flex flex-wrap items-center gap-2 rounded border border-amber-300 bg-amber-50 p-2 text-sm dark:border-amber-800 dark:bg-amber-950">
          <span>{SCRIPTS_QUESTION}</span>
          <Button type="button" size="sm" onClick={() => store.setScriptTrust(collection.id, "allowed")}>
            Run them
          </Button>
          <Button
            type="button"
            size="sm"
            variant="secondary"
            onClick={() => store.setScriptTrust(collection.id, "denied")}
          >
            Leave them out
          </Button>
        </div>
      ) : null}
      <fieldset className="flex flex-col gap-1">
        <legend className="mb-1 text-xs font-medium text-slate-600 dark:text-slate-400">
          Requests ({chosen.length} of {rows.length})
        </legend>
        <ol
          className="max-h-64 overflow-auto rounded border border-slate-200 dark:border-slate-800"
          aria-label="Requests to run"
        >
          {rows.map((row, index) => (
            <li
              key={row.id}
              draggable
              data-testid="run-checklist-row"
              onDragStart={() => setDragged(index)}
              onDragOver={(event) => event.preventDefault()}
              onDrop={() => {
                if (dragged !== null) move(dragged, index);
                setDragged(null);
              }}
              onKeyDown={(event) => {
                if (!event.altKey) return;
                if (event.key === "ArrowUp") move(index, index - 1);
                else if (event.key === "ArrowDown") move(index, index + 1);
                else return;
                event.preventDefault();
              }}
              className="flex cursor-grab items-center gap-2 border-b border-slate-100 px-2 py-1 text-sm last:border-b-0 dark:border-slate-900"
            >
              <span aria-hidden className="text-slate-400">
                ⠿
              </span>
              <Checkbox
                checked={row.checked}
                aria-label={row.path}
                onCheckedChange={(on) =>
                  setRows((current) => current.map((r) => (r.id === row.id ? { ...r, checked: on === true } : r)))
                }
              />
              <span className={`w-12 font-mono text-xs ${methodTint(row.method)}`}>{methodLabel(row.method)}</span>
              <span className="truncate">{row.path}</span>
            </li>
          ))}
        </ol>
      </fieldset>
      <div className="flex justify-end">
        <Button type="submit" disabled={!valid}>
          Run
        </Button>
      </div>
      {kept.length > 0 ? (
        <section aria-label="Previous runs" className="flex flex-col gap-1">
          <h3 className="text-xs font-medium text-slate-600 dark:text-slate-400">Previous runs</h3>
          <ul className="max-h-40 overflow-auto text-sm">
            {kept.map((run) => (
              <li key={run.id}>
                <button
                  type="button"
                  className="flex w-full gap-3 rounded px-2 py-1 text-left hover:bg-slate-100 dark:hover:bg-slate-900"
                  onClick={() => store.showRun(run.id)}
                >
                  <span>{new Date(run.startedAt).toLocaleString()}</span>
                  <span className="truncate">{run.target}</span>
                  <span className="ml-auto text-slate-500">
                    {run.summary
                      ? `${run.summary.requests} requests, ${run.summary.failedRequests} failed, ${formatTime(run.summary.durationMs)}`
                      : "not finished"}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </form>
  );
}
