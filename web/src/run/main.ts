// The runner as the core embeds it: one script, run by the core's own
// JavaScript engine, that answers __zembraRunner.start(requestText). The
// core's host functions (__zembraRunHost) are its bound Send and RunScript,
// taken the way the page takes them, and the report writer; each answers at
// once, so a whole run ends within the call that starts it.
import { installRunnerGlobals } from "./runnerGlobals";
import type { OAuth2Token, Request, Response } from "../model/bridgeRecords";
import type { Job, Outcome } from "../model/scriptJob";
import { NativeError } from "../native/errors";
import { runThrough } from "../workbench/scriptHost";
import { sendThrough } from "../workbench/sendDraft";
import { type CoreRunAnswer, type CoreRunRequest, runFromCore } from "./coreRun";
import type { ReporterName } from "./reporters/reporter";

interface NativeHost {
  send(request: string): string;
  runScript(job: string): string;
  oauth2Token(settings: string): string;
  write(reporter: ReporterName, text: string): void;
  wait(ms: number): boolean;
  proceed(): boolean;
  now(): number;
  randomHex(count: number): string;
}

/** A bound method's answer as the core gives it here: its result, or its error as the bridge carries it. */
type CallAnswer<T> = { ok: true; value: T } | { ok: false; error: { code?: string; message: string } };

function settle<T>(text: string): T {
  const answer = JSON.parse(text) as CallAnswer<T>;
  if (answer.ok) return answer.value;
  throw new NativeError(answer.error.code ?? "", answer.error.message);
}

const scope = globalThis as unknown as { __zembraRunHost: NativeHost; __zembraRunner: unknown };
const native = scope.__zembraRunHost;
installRunnerGlobals(native.randomHex);
// Nothing aborts a call from here: the core stops a run through proceed() and wait().
const running = { aborted: false } as const;

let answer: CoreRunAnswer | null = null;

scope.__zembraRunner = {
  start(requestText: string): void {
    answer = null;
    const request = JSON.parse(requestText) as CoreRunRequest;
    const send = async (sent: Request) => settle<Response | null>(native.send(JSON.stringify(sent)));
    const runScript = async (job: Job) => settle<Outcome>(native.runScript(JSON.stringify(job)));
    runFromCore(request, {
      send: (sent) => sendThrough(send, sent, running),
      runScript: (job) => runThrough(runScript, job, running),
      oauth2Token: async (settings) => settle<OAuth2Token>(native.oauth2Token(JSON.stringify(settings))),
      write: (reporter, text) => native.write(reporter, text),
      wait: async (ms) => native.wait(ms),
      proceed: async () => native.proceed(),
      now: () => native.now(),
    }).then(
      (done) => {
        answer = done;
      },
      (error: unknown) => {
        answer = { kind: "refused", message: error instanceof Error ? error.message : String(error) };
      },
    );
  },
  /** The answer once the run has ended; null while it has not. */
  answer(): string | null {
    return answer === null ? null : JSON.stringify(answer);
  },
};
