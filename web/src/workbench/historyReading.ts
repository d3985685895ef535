// The stored history, read after the first drawing: when the page is next
// idle, or at once when the history is shown. One read at a time; a failed
// read is told and tried again the next time the history is shown.
import { messageOf } from "../native/errors";
import type { NativeCall } from "./nativeCall";
import { HISTORY_NOTICE_ID, type Notify } from "./notices";
import { loadHistory } from "./persistence";
import type { WorkbenchStore } from "./store";

/** How long an idle page may leave the read waiting while it is busy. */
export const HISTORY_IDLE_TIMEOUT_MS = 2_000;

/** Runs `work` once the page has nothing more pressing to do; answers a function that calls it off. */
export type WhenIdle = (work: () => void) => () => void;

export const whenIdle: WhenIdle = (work) => {
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(work, { timeout: HISTORY_IDLE_TIMEOUT_MS });
    return () => cancelIdleCallback(handle);
  }
  const handle = setTimeout(work, 0);
  return () => clearTimeout(handle);
};

export interface HistoryReading {
  /** Reads the history now unless it is read or being read; resolves once that read is over, however it went. */
  readNow(): Promise<void>;
  stop(): void;
}

export function startHistoryReading(
  store: WorkbenchStore,
  call: NativeCall,
  notify: Notify,
  idle: WhenIdle = whenIdle,
): HistoryReading {
  let reading: Promise<void> | null = null;
  let stopped = false;
  const read = (): Promise<void> => {
    if (stopped || !store.getState().historyPending) return Promise.resolve();
    reading ??= loadHistory(call).then(
      (history) => {
        reading = null;
        if (!stopped) store.dispatch({ type: "history-loaded", history });
      },
      (error: unknown) => {
        reading = null;
        if (!stopped)
          notify({
            kind: "error",
            id: HISTORY_NOTICE_ID,
            title: `Your history could not be read. ${messageOf(error)}`,
          });
      },
    );
    return reading;
  };
  const cancelIdle = idle(() => void read());
  const unsubscribe = store.subscribe((next, previous) => {
    if (next.mode === "history" && previous.mode !== "history") void read();
  });
  if (store.getState().mode === "history") void read();
  return {
    readNow: read,
    stop() {
      stopped = true;
      cancelIdle();
      unsubscribe();
    },
  };
}
