// The page's side of the format worker: numbered requests, one waiting caller
// per number, and one worker for the life of the page.
import type { FormatReply, FormatRequest } from "./formatRequest";
import type { BodyLanguage } from "./colour";
import type { LinedText } from "./lined";

/** What the client needs of a worker; a real Worker satisfies it. */
export interface WorkerPort {
  postMessage(message: FormatRequest): void;
  onmessage: ((event: MessageEvent<FormatReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export class FormatWorkerError extends Error {
  override readonly name = "FormatWorkerError";
}

export interface FormatClient {
  format(text: string, pretty: boolean, language?: BodyLanguage | null): Promise<LinedText>;
}

interface Waiting {
  resolve: (lined: LinedText) => void;
  reject: (error: Error) => void;
}

export function createFormatClient(startWorker: () => WorkerPort): FormatClient {
  let worker: WorkerPort | null = null;
  let counter = 0;
  const waiting = new Map<number, Waiting>();

  const failAll = (error: Error) => {
    for (const caller of waiting.values()) caller.reject(error);
    waiting.clear();
  };

  const started = (): WorkerPort => {
    if (worker) return worker;
    const port = startWorker();
    port.onmessage = (event) => {
      const reply = event.data;
      const caller = waiting.get(reply.id);
      if (!caller) return;
      waiting.delete(reply.id);
      caller.resolve(
        reply.folds
          ? { text: reply.text, offsets: reply.offsets, folds: reply.folds }
          : { text: reply.text, offsets: reply.offsets },
      );
    };
    port.onerror = (event) => {
      // A worker that cannot load (or throws) would leave every caller waiting forever.
      failAll(new FormatWorkerError(event.message || "the format worker failed"));
    };
    worker = port;
    return port;
  };

  return {
    format(text, pretty, language = null) {
      counter += 1;
      const id = counter;
      return new Promise<LinedText>((resolve, reject) => {
        let port: WorkerPort;
        try {
          port = started();
        } catch (error) {
          reject(new FormatWorkerError(error instanceof Error ? error.message : "the format worker did not start"));
          return;
        }
        waiting.set(id, { resolve, reject });
        port.postMessage({ id, text, pretty, language });
      });
    },
  };
}

let pageClient: FormatClient | null = null;

/** The page's one format client; the worker starts on first use. */
export function formatClient(): FormatClient {
  if (!pageClient) {
    pageClient = createFormatClient(
      () =>
        new Worker(new URL("./format.worker.ts", import.meta.url), {
          type: "module",
          name: "format",
        }) as unknown as WorkerPort,
    );
  }
  return pageClient;
}
