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

export function startHistoryReading(
  store: WorkbenchStore,
  call: NativeCall,
  notify: Notify,
  idle: WhenIdle = whenIdle,
): () => void {
  let reading = false;
  let stopped = false;
  const read = () => {
    if (stopped || reading || !store.getState().historyPending) return;
    reading = true;
    loadHistory(call).then(
      (history) => {
        reading = false;
        if (!stopped) store.dispatch({ type: "history-loaded", history });
      },
      (error: unknown) => {
        reading = false;
        if (!stopped)
          notify({
            kind: "error",
            id: HISTORY_NOTICE_ID,
            title: `Your history could not be read. ${messageOf(error)}`,
          });
      },
    );
  };
  const cancelIdle = idle(read);
  const unsubscribe = store.subscribe((next, previous) => {
    if (next.mode === "history" && previous.mode !== "history") read();
  });
  if (store.getState().mode === "history") read();
  return () => {
    stopped = true;
    cancelIdle();
    unsubscribe();
  };
}
