// Once the workspace is entered, every change of what is saved goes to the
// save queue; each loop's outcome is reported once, however many changes
// shared it.
import { hasCode, messageOf } from "../native/errors";
import type { Notify } from "./notices";
import { persistedPartChanged, savedSnapshotOf } from "./persistence";
import { SAVE_NOTICE_ID } from "./notices";
import type { SaveQueue } from "./saveQueue";
import type { WorkbenchState } from "./state";
import type { WorkbenchStore } from "./store";

/**
 * How long the state as entered usually waits before it is saved: entering
 * only renumbers tabs or adds the samples, which the next start would redo,
 * and a whole-workspace Save right away would share the page's busiest
 * moment, the first drawing of the workbench.
 */
export const ENTERED_SAVE_DELAY_MS = 1000;

export interface Persistence {
  stop(): void;
  /** Saves what is not saved yet, at once; true when that went well (a failure has been reported). */
  flush(): Promise<boolean>;
}

export function startPersistence(
  store: WorkbenchStore,
  queue: SaveQueue,
  notify: Notify,
  /** Null when the state as entered is the stored one and needs no save of its own. */
  enteredSaveDelayMs: number | null,
): Persistence {
  let watched: Promise<void> | null = null;
  let saved = enteredSaveDelayMs === null;
  let failed = false;
  const save = (state: WorkbenchState) => {
    saved = true;
    const completion = queue.save(savedSnapshotOf(state));
    if (completion === watched) return;
    watched = completion;
    completion.then(
      () => {
        failed = false;
        store.dispatch({ type: "last-save", result: "ok" });
      },
      (error: unknown) => {
        failed = true;
        // Every other change was saved: the status bar names the one left out, and no edit is held back.
        if (hasCode(error, "document_too_large")) {
          store.dispatch({ type: "last-save", result: "error", warning: messageOf(error) });
          return;
        }
        store.dispatch({ type: "last-save", result: "error" });
        notify({ kind: "error", id: SAVE_NOTICE_ID, title: `Your changes were not saved. ${messageOf(error)}` });
      },
    );
  };
  // Entering changed the state already: save it as entered, unless a change has saved it sooner.
  const entered = setTimeout(() => {
    if (!saved) save(store.getState());
  }, enteredSaveDelayMs ?? 0);
  const unsubscribe = store.subscribe((next, previous) => {
    if (next.guest && persistedPartChanged(previous, next)) save(next);
  });
  return {
    stop() {
      clearTimeout(entered);
      unsubscribe();
    },
    flush() {
      // The state as entered, or the one a failed save did not write, is saved now too.
      if (!saved || failed) save(store.getState());
      return queue.flush().then(
        () => true,
        () => false,
      );
    },
  };
}
