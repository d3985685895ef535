// A stand-in for the bridge call, answering Load, Save, Send and the script
// methods as a test says.
import type { CallOptions } from "../../src/native/callNative";
import { NativeError } from "../../src/native/errors";
import type { KeptBody, Request, Response, Workspace } from "../../src/model/bridgeRecords";
import type { Job, Outcome } from "../../src/model/scriptJob";
import type { NativeEvent } from "../../src/native/events";
import type { NativeCall } from "../../src/workbench/nativeCall";

export interface FakeNative {
  call: NativeCall;
  saves: Workspace[];
  /** Whether each Save was asked to outlive the page. */
  keepalive: boolean[];
  sends: Request[];
  /** Settles the oldest unanswered Save. */
  finishSave(failure?: NativeError): void;
  /** Settles the oldest unanswered Send. */
  finishSend(answer: Response | NativeError): void;
  /** Posts an event to the latest Send, as the core does while it runs. */
  postToSend(event: NativeEvent): void;
  pendingSaves(): number;
  workspace: Workspace | NativeError;
  saveAnswer: "immediate" | "manual";
  saveFailure: NativeError | null;
  /** The script jobs asked for, and how many times the helper was asked to start. */
  jobs: Job[];
  prepared: number;
  /** The outcome of a job; by default one that did nothing. */
  runScript: (job: Job) => Outcome;
  /** The bodies ReadBody answers with, by id; any other id is gone. */
  keptBodies: Map<string, KeptBody>;
  /** What each ReadBody and KeepBodies call asked for. */
  bodyReads: string[];
  keepCalls: string[][];
}

export function emptyOutcome(): Outcome {
  return { changes: { local: [], environment: [], collection: [], globals: [] }, tests: [], console: [] };
}

export function emptyWorkspace(): Workspace {
  return {
    collections: [],
    folders: [],
    requests: [],
    environments: [],
    history: [],
    globals: [],
    tabs: [],
    meta: null,
  };
}

export function fakeNative(): FakeNative {
  const saveWaiters: Array<{ resolve: (v: null) => void; reject: (e: unknown) => void }> = [];
  const sendWaiters: Array<{ resolve: (v: Response | null) => void; reject: (e: unknown) => void }> = [];
  const sendListeners: Array<(event: NativeEvent) => void> = [];
  const fake: FakeNative = {
    saves: [],
    keepalive: [],
    sends: [],
    workspace: emptyWorkspace(),
    saveAnswer: "immediate",
    saveFailure: null,
    jobs: [],
    prepared: 0,
    runScript: emptyOutcome,
    keptBodies: new Map(),
    bodyReads: [],
    keepCalls: [],
    pendingSaves: () => saveWaiters.length,
    finishSave(failure) {
      const waiter = saveWaiters.shift();
      if (failure) waiter?.reject(failure);
      else waiter?.resolve(null);
    },
    postToSend(event) {
      sendListeners.at(-1)?.(event);
    },
    finishSend(answer) {
      const waiter = sendWaiters.shift();
      if (answer instanceof NativeError) waiter?.reject(answer);
      else waiter?.resolve(answer);
    },
    call: (async (method: string, args: unknown[], signal?: AbortSignal, options?: CallOptions) => {
      if (method === "Load") {
        if (fake.workspace instanceof NativeError) throw fake.workspace;
        return structuredClone(fake.workspace);
      }
      if (method === "Save") {
        fake.saves.push(structuredClone(args[0] as Workspace));
        fake.keepalive.push(options?.keepalive === true);
        if (fake.saveAnswer === "immediate") {
          if (fake.saveFailure) throw fake.saveFailure;
          return null;
        }
        return new Promise<null>((resolve, reject) => saveWaiters.push({ resolve, reject }));
      }
      if (method === "Send") {
        fake.sends.push(args[0] as Request);
        if (options?.onEvent) sendListeners.push(options.onEvent);
        return new Promise<Response | null>((resolve, reject) => {
          signal?.addEventListener("abort", () => reject(new NativeError("cancelled", "The request was cancelled.")));
          sendWaiters.push({ resolve, reject });
        });
      }
      if (method === "Account") return null;
      if (method === "RunScript") {
        const job = args[0] as Job;
        fake.jobs.push(job);
        return fake.runScript(job);
      }
      if (method === "ReadBody") {
        const id = args[0] as string;
        fake.bodyReads.push(id);
        const body = fake.keptBodies.get(id);
        if (!body) throw new NativeError("body_gone", "This response's body is no longer kept.");
        return structuredClone(body);
      }
      if (method === "KeepBodies") {
        fake.keepCalls.push([...(args[0] as { tabs: string[] }).tabs]);
        return null;
      }
      if (method === "PrepareScripts") {
        fake.prepared += 1;
        return null;
      }
      throw new NativeError("native", `unexpected ${method}`);
    }) as NativeCall,
  };
  return fake;
}
