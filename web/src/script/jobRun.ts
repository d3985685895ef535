// One script job: the pm API and the legacy globals built from the job, the
// script compiled and started, the loop stepped, and the outcome gathered.
import chaiWithResponses from "./chaiSetup";
import { ConsoleRecord, scriptConsole } from "./console";
import { syntaxFailure, thrownFailure } from "./errors";
import type { Host } from "./host";
import { type Job, type Outcome, type ScriptFailure, WRITABLE_SCOPES, type WritableScope } from "../model/scriptJob";
import type { JobGlobals } from "./jobGlobals";
import { legacyGlobals } from "./legacy";
import { JobLoop } from "./loop";
import type { Libraries } from "./modules";
import { maskConsole, outcomeText } from "./outcome";
import { RequestView } from "./request";
import { ResponseView } from "./response";
import { VariableResolver, VariableScope } from "./scopes";
import { carriesSecret } from "../workbench/secretUse";
import { type Answer, exchangeEntry, outgoingRequest } from "./sendRequest";
import { TestRecord } from "./tests";

/** The script runs as the body of this function, so top-level await and return work and nothing leaks. */
const PREFIX = "(async function () {";
const SUFFIX = "\n})";

type Callback = (error: unknown, response: unknown) => void;

export class JobRun {
  private readonly loop: JobLoop;
  private readonly record = new ConsoleRecord();
  private readonly tests = new TestRecord();
  private readonly scopes: Record<WritableScope, VariableScope>;
  private readonly iterationData: VariableScope;
  private readonly variables: VariableResolver;
  private readonly request: RequestView;
  private readonly response: ResponseView | undefined;
  private nextRequest: { name: string | null } | undefined;
  private failure: ScriptFailure | undefined;
  /** Read by the accessors of JOB_GLOBALS while this job runs. */
  globals: JobGlobals = {};

  constructor(
    private readonly job: Job,
    private readonly host: Host,
    private readonly libraries: Libraries,
    randomUuid: () => string,
  ) {
    this.loop = new JobLoop((ms) => host.sleep(ms));
    const scope = (name: WritableScope) => new VariableScope(job.scopes[name] ?? [], randomUuid);
    this.scopes = {
      local: scope("local"),
      environment: scope("environment"),
      collection: scope("collection"),
      globals: scope("globals"),
    };
    const data = Object.entries(job.iterationData ?? {}).map(([key, value]) => ({ key, value }));
    this.iterationData = new VariableScope(data, randomUuid, false);
    this.variables = new VariableResolver(
      this.scopes.local,
      [this.iterationData, this.scopes.environment, this.scopes.collection, this.scopes.globals],
      randomUuid,
    );
    this.request = new RequestView(job.request, job.info.requestName, job.info.requestId);
    const expect = (value: unknown) => this.chai().expect(value);
    this.response = job.response ? new ResponseView(job.response, expect) : undefined;
  }

  private chai() {
    return chaiWithResponses(this.libraries);
  }

  private get uri(): string {
    return this.job.name || "script";
  }

  private fail(error: unknown): void {
    this.failure ??= thrownFailure(error, this.uri, PREFIX.length);
  }

  private secretValues(): string[] {
    return WRITABLE_SCOPES.flatMap((name) => this.scopes[name].secretValues());
  }

  private setNextRequest = (name: unknown): void => {
    this.nextRequest = { name: name === null || name === undefined ? null : String(name) };
  };

  private sendRequest = (given: unknown, callback?: unknown): Promise<unknown> | undefined => {
    const request = outgoingRequest(given, (text) => this.variables.replaceIn(text));
    const hasSecrets = carriesSecret(request, this.secretValues());
    let settle: Callback = () => {};
    const promise =
      typeof callback === "function"
        ? undefined
        : new Promise<unknown>((resolve, reject) => {
            settle = (error, response) => (error ? reject(error) : resolve(response));
          });
    if (typeof callback === "function") settle = callback as Callback;
    this.loop.defer(() => {
      const answer = JSON.parse(
        this.host.exchange(JSON.stringify({ type: "send", request: { ...request, hasSecrets } })),
      );
      const entry = exchangeEntry(request, answer as Answer);
      this.record.add(entry, (entry.response?.body.length ?? 0) + (request.body?.length ?? 0));
      if ("error" in answer) {
        const error = Object.assign(new Error(String(answer.error.message)), { code: String(answer.error.code) });
        settle(error, null);
      } else {
        settle(null, new ResponseView(answer.response, (value) => this.chai().expect(value)));
      }
    });
    return promise;
  };

  private pm(): Record<string, unknown> {
    const test = Object.assign((name: unknown, callback: unknown) => this.tests.run(name, callback), {
      skip: (name: unknown) => this.tests.skip(name),
    });
    const chai = () => this.chai();
    return {
      info: {
        eventName: this.job.event,
        iteration: this.job.info.iteration,
        iterationCount: this.job.info.iterationCount,
        requestName: this.job.info.requestName,
        requestId: this.job.info.requestId,
      },
      environment: this.scopes.environment,
      collectionVariables: this.scopes.collection,
      globals: this.scopes.globals,
      variables: this.variables,
      iterationData: this.iterationData,
      request: this.request,
      response: this.response,
      cookies: this.response?.cookies,
      test,
      get expect() {
        return chai().expect;
      },
      sendRequest: this.sendRequest,
      execution: { setNextRequest: this.setNextRequest },
    };
  }

  /** What the script finds under the names of JOB_GLOBALS. */
  private makeGlobals(): JobGlobals {
    const legacy = legacyGlobals({
      environment: this.scopes.environment,
      globals: this.scopes.globals,
      iterationData: this.iterationData,
      iteration: this.job.info.iteration,
      request: this.request,
      response: this.response,
      setNextRequest: this.setNextRequest,
    });
    const loop = this.loop;
    return Object.assign(legacy, {
      pm: this.pm(),
      console: scriptConsole(this.record),
      require: (name: unknown) => this.libraries.require(name),
      setTimeout: (callback: unknown, delay?: unknown, ...args: unknown[]) =>
        loop.setTimer(callback, delay, args, false),
      setInterval: (callback: unknown, delay?: unknown, ...args: unknown[]) =>
        loop.setTimer(callback, delay, args, true),
      setImmediate: (callback: unknown, ...args: unknown[]) => loop.setTimer(callback, 0, args, false),
      clearTimeout: (id: unknown) => loop.clearTimer(id),
      clearInterval: (id: unknown) => loop.clearTimer(id),
      clearImmediate: (id: unknown) => loop.clearTimer(id),
    });
  }

  /** tests[…] as the script left it: a script may also replace the object. */
  private legacyTests(): Record<string, unknown> {
    const tests = this.globals.tests;
    return typeof tests === "object" && tests !== null ? (tests as Record<string, unknown>) : {};
  }

  begin(): void {
    this.globals = this.makeGlobals();
    let script: () => Promise<unknown>;
    try {
      script = this.host.evaluate(PREFIX + this.job.source + SUFFIX, this.uri) as () => Promise<unknown>;
    } catch (error) {
      this.failure =
        error instanceof SyntaxError
          ? syntaxFailure(error, this.job.source, () => this.libraries.load("acorn") as never)
          : thrownFailure(error, this.uri, PREFIX.length);
      return;
    }
    script.call(globalThis).then(undefined, (error: unknown) => this.fail(error));
  }

  step(): boolean {
    if (this.failure) return false;
    try {
      return this.loop.step();
    } catch (error) {
      this.fail(error);
      return false;
    }
  }

  finish(): string {
    const changes = Object.fromEntries(WRITABLE_SCOPES.map((name) => [name, this.scopes[name].changes()]));
    const outcome: Outcome = {
      changes: changes as Outcome["changes"],
      tests: this.tests.finish(this.legacyTests()),
      console: maskConsole(this.record.entries, this.secretValues()),
    };
    if (this.job.event === "prerequest") outcome.request = this.request.record();
    if (this.nextRequest) outcome.nextRequest = this.nextRequest;
    if (this.failure) outcome.error = this.failure;
    return outcomeText(outcome);
  }
}
