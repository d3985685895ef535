// One send with its scripts: the pre-request scripts of the collection, its
// folders and the request, in that order, then the send, then their
// post-response scripts in the same order. Everything outside (running a
// script, sending, keeping what scripts set) is the host's, so the page, the
// runner and the command line run this one flow. It imports nothing that
// needs a page or the bridge.
import { DEFAULT_TRANSPORT, type TransportSettings } from "../model/transport";
import type { Request, Response } from "../model/bridgeRecords";
import type { RequestDraft, ScriptPhase, Scripts, Variable } from "../model/documents";
import type {
  ConsoleEntry,
  Job,
  JobRequest,
  Outcome,
  ScriptFailure,
  TestResult,
  VariableChange,
  WritableScope,
} from "../model/scriptJob";
import { prepareRequest, shownUrl } from "./prepare";
import { transportRecordOf } from "./transport";
import { applyVariableChanges, jobVariablesOf } from "./scopeChanges";
import { draftAfterScripts, jobRequestOf, scriptName } from "./scriptJobs";
import { carriesSecret } from "./secretUse";
import type { VariableSource } from "./variables";

export type OwnerKind = "collection" | "folder" | "request";

/** One level of the chain a request's scripts come from. */
export interface ScriptOwner {
  kind: OwnerKind;
  /** Empty for a request not yet saved. */
  id: string;
  name: string;
  scripts?: Scripts;
}

/** Which script a console line or an error belongs to. */
export interface ScriptSource {
  owner: OwnerKind;
  ownerId: string;
  phase: ScriptPhase;
  /** "Login › Post-response". */
  name: string;
}

export type ConsoleLine =
  | { kind: "entry"; source: ScriptSource; entry: ConsoleEntry }
  | { kind: "error"; source: ScriptSource; failure: ScriptFailure }
  | { kind: "note"; text: string };

/** The scopes a script can keep values in; the host keeps the lasting ones. */
export type LastingScope = Exclude<WritableScope, "local">;

export interface FlowScopes {
  /** Null when no environment is selected: what scripts set there is not kept. */
  environment: Variable[] | null;
  collection: Variable[];
  globals: Variable[];
}

export type SendAnswer =
  | { kind: "response"; response: Response }
  | { kind: "failed"; error: { code: string; message: string } }
  | { kind: "cancelled" };

export type ScriptAnswer =
  | { kind: "outcome"; outcome: Outcome }
  | { kind: "failed"; error: { code: string; message: string } }
  | { kind: "cancelled" };

export interface FlowHost {
  runScript(job: Job): Promise<ScriptAnswer>;
  send(request: Request): Promise<SendAnswer>;
  /** What one script set and unset in a lasting scope, as soon as it has run. */
  keepChanges(scope: LastingScope, changes: readonly VariableChange[]): void;
}

export interface FlowInput {
  draft: RequestDraft;
  /** Collection first, then its folders from the outermost, then the request. */
  chain: readonly ScriptOwner[];
  scopes: FlowScopes;
  requestId: string;
  requestName: string;
  iterationData?: Record<string, unknown>;
  iteration?: number;
  iterationCount?: number;
  /** A single send ignores setNextRequest; a run follows it. */
  single: boolean;
  timeLimitMs?: number;
  /** Lines the console starts with, such as scripts left out. */
  notes?: readonly string[];
  /** The workspace's transport settings, under the request's own; the defaults when absent. */
  transport?: TransportSettings;
}

export interface FlowReport {
  /** How many scripts ran, of both phases. */
  ran: number;
  /** Whether a post-response script ran; the response then has tests to show, even none. */
  testsRan: boolean;
  tests: TestResult[];
  console: ConsoleLine[];
  /** The first script that failed. */
  failure?: { source: ScriptSource; failure: ScriptFailure };
  /** Set by setNextRequest in a run: the request to go on with, or null to stop. */
  nextRequest?: { name: string | null };
}

/** `sentUrl`: where the request went, as it may be shown and kept (secrets masked). */
export type FlowResult =
  | { kind: "response"; response: Response; sent: RequestDraft; sentUrl?: string; report: FlowReport }
  /** The send failed (`left`: on its way to the server), or the request could not be prepared. */
  | {
      kind: "failed";
      error: { code: string; message: string };
      sent: RequestDraft;
      left?: boolean;
      sentUrl?: string;
      report: FlowReport;
    }
  /** A pre-request script failed: nothing was sent. */
  | { kind: "stopped"; report: FlowReport }
  /** `atQuestion`: it ended at the question about a collection's scripts, before anything was sent. */
  | { kind: "cancelled"; atQuestion?: boolean };

export const NEXT_REQUEST_IGNORED = "setNextRequest takes effect only in a collection run; this send ignores it.";
export const NO_ENVIRONMENT = "No environment is selected, so what scripts set in pm.environment is not kept.";

interface Step {
  source: ScriptSource;
  code: string;
}

function stepsOf(chain: readonly ScriptOwner[], phase: ScriptPhase): Step[] {
  return chain.flatMap((owner) => {
    const code = owner.scripts?.[phase]?.source ?? "";
    if (code.trim() === "") return [];
    return [{ source: { owner: owner.kind, ownerId: owner.id, phase, name: scriptName(owner.name, phase) }, code }];
  });
}

function asSource(variables: readonly Variable[]): VariableSource {
  return { variables: [...variables] };
}

function iterationSource(data: Record<string, unknown>): VariableSource {
  return {
    variables: Object.entries(data).map(([key, value]) => ({
      key,
      value: typeof value === "string" ? value : (JSON.stringify(value) ?? ""),
      enabled: true,
      secret: false,
    })),
  };
}

/** One send in flight: the working copies of the scopes and everything the scripts reported. */
class FlowRun {
  private readonly scopes: Record<WritableScope, Variable[]>;
  private readonly report: FlowReport;
  private environmentNoted = false;
  private request: JobRequest;
  private response: Response | null = null;

  constructor(
    private readonly input: FlowInput,
    private readonly host: FlowHost,
  ) {
    const { scopes } = input;
    this.scopes = {
      local: [],
      environment: scopes.environment ?? [],
      collection: scopes.collection,
      globals: scopes.globals,
    };
    this.report = {
      ran: 0,
      testsRan: false,
      tests: [],
      console: (input.notes ?? []).map((text) => ({ kind: "note", text })),
    };
    this.request = jobRequestOf(input.draft);
  }

  private job(step: Step): Job {
    const { input } = this;
    const job: Job = {
      name: step.source.name,
      source: step.code,
      event: step.source.phase === "preRequest" ? "prerequest" : "test",
      scopes: {
        local: jobVariablesOf(this.scopes.local),
        environment: jobVariablesOf(this.scopes.environment),
        collection: jobVariablesOf(this.scopes.collection),
        globals: jobVariablesOf(this.scopes.globals),
      },
      iterationData: input.iterationData ?? {},
      request: this.request,
      info: {
        requestName: input.requestName,
        requestId: input.requestId,
        iteration: input.iteration ?? 0,
        iterationCount: input.iterationCount ?? 1,
      },
    };
    if (this.response) {
      const { phases: _phases, redirectBlocked: _blocked, ...response } = this.response;
      job.response = response;
    }
    if (input.timeLimitMs !== undefined) job.timeLimitMs = input.timeLimitMs;
    return job;
  }

  private keep(scope: WritableScope, changes: readonly VariableChange[]): void {
    if (changes.length === 0) return;
    this.scopes[scope] = applyVariableChanges(this.scopes[scope], changes);
    if (scope === "local") return;
    if (scope === "environment" && this.input.scopes.environment === null) {
      if (!this.environmentNoted) this.report.console.push({ kind: "note", text: NO_ENVIRONMENT });
      this.environmentNoted = true;
      return;
    }
    this.host.keepChanges(scope, changes);
  }

  private record(step: Step, outcome: Outcome): void {
    const { report } = this;
    for (const entry of outcome.console) report.console.push({ kind: "entry", source: step.source, entry });
    report.tests.push(...outcome.tests);
    for (const scope of ["local", "environment", "collection", "globals"] as const) {
      this.keep(scope, outcome.changes[scope] ?? []);
    }
    if (outcome.nextRequest) {
      if (this.input.single) report.console.push({ kind: "note", text: NEXT_REQUEST_IGNORED });
      else report.nextRequest = outcome.nextRequest;
    }
    if (outcome.error) this.fail(step, outcome.error);
  }

  private fail(step: Step, failure: ScriptFailure): void {
    this.report.console.push({ kind: "error", source: step.source, failure });
    this.report.failure ??= { source: step.source, failure };
  }

  /** Runs the steps in turn; false when the send was cancelled. The first failure ends them. */
  private async runSteps(steps: readonly Step[]): Promise<"done" | "failed" | "cancelled"> {
    for (const step of steps) {
      const answer = await this.host.runScript(this.job(step));
      if (answer.kind === "cancelled") return "cancelled";
      this.report.ran += 1;
      if (step.source.phase === "postResponse") this.report.testsRan = true;
      if (answer.kind === "failed") {
        this.fail(step, { kind: "stopped", message: answer.error.message, line: 0, column: 0 });
        return "failed";
      }
      this.record(step, answer.outcome);
      if (step.source.phase === "preRequest" && answer.outcome.request) this.request = answer.outcome.request;
      if (answer.outcome.error) return "failed";
    }
    return "done";
  }

  private sources(): VariableSource[] {
    return [
      asSource(this.scopes.local),
      iterationSource(this.input.iterationData ?? {}),
      asSource(this.scopes.environment),
      asSource(this.scopes.collection),
      asSource(this.scopes.globals),
    ];
  }

  /** A value copied out of a secret (into a local variable, say) is still a secret on the wire. */
  private secretValues(): string[] {
    return (["environment", "collection", "globals"] as const).flatMap((scope) =>
      this.scopes[scope].filter((row) => row.secret && row.value).map((row) => row.value as string),
    );
  }

  async run(): Promise<FlowResult> {
    const { input, report } = this;
    const before = this.request;
    // Without scripts the send starts at once, as it always has.
    const preSteps = stepsOf(input.chain, "preRequest");
    if (preSteps.length > 0) {
      const pre = await this.runSteps(preSteps);
      if (pre === "cancelled") return { kind: "cancelled" };
      if (pre === "failed") return { kind: "stopped", report };
    }

    const sent = draftAfterScripts(input.draft, before, this.request);
    const prepared = prepareRequest(sent, this.sources());
    if (!prepared.ok) {
      const error = { code: prepared.code ?? "upstream", message: prepared.message };
      return { kind: "failed", error, sent, report };
    }
    const request = {
      ...prepared.value,
      transport: transportRecordOf(sent.settings, input.transport ?? DEFAULT_TRANSPORT, prepared.value.url),
    };
    if (!request.hasSecrets && carriesSecret(request, this.secretValues())) request.hasSecrets = true;
    const shown = shownUrl(sent, this.sources());
    const sentUrl = shown === null ? {} : { sentUrl: shown };
    const answer = await this.host.send(request);
    if (answer.kind === "cancelled") return { kind: "cancelled" };
    if (answer.kind === "failed") return { kind: "failed", error: answer.error, sent, left: true, ...sentUrl, report };

    this.response = answer.response;
    const postSteps = stepsOf(input.chain, "postResponse");
    if (postSteps.length > 0 && (await this.runSteps(postSteps)) === "cancelled") return { kind: "cancelled" };
    return { kind: "response", response: answer.response, sent, ...sentUrl, report };
  }
}

/** Whether any script of the chain would run at all. */
export function hasScripts(chain: readonly ScriptOwner[]): boolean {
  return stepsOf(chain, "preRequest").length > 0 || stepsOf(chain, "postResponse").length > 0;
}

export function runScriptedSend(input: FlowInput, host: FlowHost): Promise<FlowResult> {
  return new FlowRun(input, host).run();
}
