// A run as the core starts it: where the collection comes from (a file read
// through the importer, or the workspace as Load gives it), the environment,
// the data file, the values given, then the run itself with its reporters.
// A bad input is an answer with a message, never a throw.
import type { Workspace } from "../model/bridgeRecords";
import type { Catalog, Environment } from "../model/documents";
import type { ImportResult } from "../model/importResult";
import { DEFAULT_TRANSPORT, type TransportSettings } from "../model/transport";
import { EnvironmentFileError, readEnvironmentFile } from "../interchange/environment/readEnvironment";
import { importResultOf } from "../interchange/collection/importResultOf";
import { ImportRun } from "../interchange/collection/importRun";
import { Refusal } from "../interchange/collection/limits";
import { readPostmanDocument } from "../interchange/collection/postmanDocument";
import { isRecord } from "../interchange/text";
import { messageOf } from "../native/errors";
import { loadedSnapshotOf } from "../workbench/persistence";
import type { FlowHost } from "../workbench/scriptFlow";
import { readIterationData, type IterationRow } from "./iterationData";
import {
  chosenOf,
  findCollection,
  findEnvironment,
  type Override,
  planRun,
  type Planned,
  shardOf,
  withOverrides,
} from "./plan";
import { cliReporter } from "./reporters/cli";
import { jsonReporter } from "./reporters/json";
import { junitReporter } from "./reporters/junit";
import type { Reporter, ReporterName } from "./reporters/reporter";
import { runCollection } from "./runner";
import type { RunScopeChange, RunSummary, StopReason } from "../workbench/runRecords";
import { eventsReporter } from "./reporters/events";

export interface CoreRunRequest {
  source: { kind: "file"; text: string } | { kind: "workspace"; workspace: Workspace; collection: string };
  /** A name or id in the workspace, or the text of an environment file. */
  environment: { kind: "name"; name: string } | { kind: "file"; text: string } | null;
  folders: string[];
  /** The window's checklist: the request ids to run, in order; null or absent for every planned request. */
  requests?: string[] | null;
  overrides: Override[];
  /** Null: one, or as many as the data file has rows. */
  iterations: number | null;
  data: string | null;
  delayMs: number;
  bail: boolean;
  shard: { index: number; count: number } | null;
  reporters: ReporterName[];
  colour: boolean;
  /** No certificate checks, but for requests whose own settings ask for them. */
  insecure: boolean;
  /** Each request's time-out, but for requests whose own settings give one; null: the workspace's. */
  timeoutMs: number | null;
  scriptTimeLimitMs?: number;
  /** Answer with what the scripts set in lasting scopes, for the window to keep. */
  keepChanges?: boolean;
}

export type CoreRunAnswer =
  | { kind: "done"; summary: RunSummary; stopped: StopReason; changes?: RunScopeChange[] }
  /** The input could not be used: nothing was sent. */
  | { kind: "refused"; message: string };

export interface CoreRunHost extends Omit<FlowHost, "keepChanges"> {
  write(reporter: ReporterName, text: string): void;
  wait(ms: number): Promise<boolean>;
  proceed(): Promise<boolean>;
  now(): number;
}

type Source = Pick<Catalog, "collections" | "folders" | "requests" | "environments" | "globals"> & {
  transport: TransportSettings;
};

const NOT_COLLECTION = "The file is not a Postman collection.";

function parsedJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function fromFile(text: string): Planned<Source> {
  let result: ImportResult;
  try {
    // A collection file is JSON; reading it as the importer reads JSON keeps the YAML reader out of the runner.
    const document = parsedJson(text.startsWith("\uFEFF") ? text.slice(1) : text);
    if (!isRecord(document)) return { ok: false, message: NOT_COLLECTION };
    const run = new ImportRun();
    result = importResultOf(readPostmanDocument(document, "guest", run), run, false);
  } catch (error) {
    // The importer's refusal names every format it reads; here only a collection will do.
    const message = messageOf(error);
    return { ok: false, message: message === Refusal.notRecognised ? NOT_COLLECTION : message };
  }
  if (result.collections.length === 0) return { ok: false, message: "The file holds no collection to run." };
  return { ok: true, value: { ...result, globals: [], transport: DEFAULT_TRANSPORT } };
}

function environmentOf(source: Source, wanted: CoreRunRequest["environment"]): Planned<Environment | null> {
  if (wanted === null) return { ok: true, value: null };
  if (wanted.kind === "name") return findEnvironment(source.environments, wanted.name);
  try {
    const file = readEnvironmentFile(wanted.text);
    return { ok: true, value: { id: "", workspaceId: "", name: file.name, variables: file.variables } };
  } catch (error) {
    if (error instanceof EnvironmentFileError) return { ok: false, message: error.message };
    throw error;
  }
}

function dataOf(text: string | null): Planned<IterationRow[] | null> {
  if (text === null) return { ok: true, value: null };
  const read = readIterationData(text);
  return read.ok ? { ok: true, value: read.rows } : read;
}

function reporterOf(name: ReporterName, request: CoreRunRequest): Reporter {
  switch (name) {
    case "cli":
      return cliReporter({ colour: request.colour });
    case "json":
      return jsonReporter();
    case "junit":
      return junitReporter();
    case "events":
      return eventsReporter();
  }
}

export async function runFromCore(request: CoreRunRequest, host: CoreRunHost): Promise<CoreRunAnswer> {
  const refused = (message: string): CoreRunAnswer => ({ kind: "refused", message });
  const source: Planned<Source> =
    request.source.kind === "file"
      ? fromFile(request.source.text)
      : { ok: true, value: loadedSnapshotOf(request.source.workspace) };
  if (!source.ok) return refused(source.message);
  const catalog = source.value;
  const collection =
    request.source.kind === "file"
      ? { ok: true as const, value: catalog.collections[0] as Catalog["collections"][number] }
      : findCollection(catalog.collections, request.source.collection);
  if (!collection.ok) return refused(collection.message);
  const plan = planRun({
    catalog,
    collection: collection.value,
    folders: request.folders,
    trust: request.source.kind === "file" ? "file" : "workspace",
  });
  if (!plan.ok) return refused(plan.message);
  const environment = environmentOf(catalog, request.environment);
  if (!environment.ok) return refused(environment.message);
  const data = dataOf(request.data);
  if (!data.ok) return refused(data.message);

  const globals = catalog.globals[0]?.variables ?? [];
  const environmentVariables =
    environment.value || request.overrides.length > 0
      ? withOverrides(environment.value?.variables ?? [], request.overrides)
      : null;
  const scopes = { environment: environmentVariables, collection: collection.value.variables, globals };
  const chosen = request.requests
    ? chosenOf(plan.value.items, request.requests)
    : { ok: true as const, value: plan.value.items };
  if (!chosen.ok) return refused(chosen.message);
  const reporters: [ReporterName, Reporter][] = request.reporters.map((name) => [name, reporterOf(name, request)]);
  const items = shardOf(chosen.value, request.shard ?? undefined);
  const rows = data.value;
  const outcome = await runCollection(
    { ...plan.value, items },
    scopes,
    {
      iterations: request.iterations ?? rows?.length ?? 1,
      data: rows,
      delayMs: request.delayMs,
      bail: request.bail,
      transport: {
        ...catalog.transport,
        ...(request.insecure ? { verify: false } : {}),
        ...(request.timeoutMs === null ? {} : { timeoutMs: request.timeoutMs }),
      },
      ...(request.scriptTimeLimitMs === undefined ? {} : { scriptTimeLimitMs: request.scriptTimeLimitMs }),
      recordChanges: request.keepChanges === true,
    },
    {
      runScript: (job) => host.runScript(job),
      send: (sent) => host.send(sent),
      wait: (ms) => host.wait(ms),
      proceed: () => host.proceed(),
      now: () => host.now(),
      report(event) {
        for (const [name, reporter] of reporters) {
          const text = reporter(event);
          if (text !== "") host.write(name, text);
        }
      },
    },
  );
  return {
    kind: "done",
    summary: outcome.summary,
    stopped: outcome.stopped,
    ...(request.keepChanges ? { changes: outcome.changes } : {}),
  };
}
