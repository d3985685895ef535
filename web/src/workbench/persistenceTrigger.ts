// Once the workspace is entered, every change of what is saved goes to the
// save queue; each loop's outcome is reported once, however many changes
// shared it.
import { messageOf } from "../native/errors";
import type { Notify } from "./notices";
import { persistedPartChanged, savedSnapshotOf } from "./persistence";
import { SAVE_NOTICE_ID } from "./notices";
import type { SaveWorkspace } from "./saveQueue";
import type { WorkbenchState } from "./state";
import type { WorkbenchStore } from "./store";

/**
 * How long the state as entered usually waits before it is saved: entering
 * only renumbers tabs or adds the samples, which the next start would redo,
 * and a whole-workspace Save right away would share the page's busiest
 * moment, the first drawing of the workbench.
 */
export const ENTERED_SAVE_DELAY_MS = 1000;

export function startPersistence(
  store: WorkbenchStore,
  saveWorkspace: SaveWorkspace,
  notify: Notify,
  enteredSaveDelayMs: number,
): () => void {
  let watched: Promise<void> | null = null;
  let saved = false;
  const save = (state: WorkbenchState) => {
    saved = true;
    const completion = saveWorkspace(savedSnapshotOf(state));
    if (completion === watched) return;
    watched = completion;
    completion.then(
      () => store.dispatch({ type: "last-save", result: "ok" }),
      (error: unknown) => {
        store.dispatch({ type: "last-save", result: "error" });
        notify({ kind: "error", id: SAVE_NOTICE_ID, title: `Your changes were not saved. ${messageOf(error)}` });
      },
    );
  };
  // Entering changed the state already: save it as entered, unless a change has saved it sooner.
  const entered = setTimeout(() => {
    if (!saved) save(store.getState());
  }, enteredSaveDelayMs);
  const unsubscribe = store.subscribe((next, previous) => {
    if (next.guest && persistedPartChanged(previous, next)) save(next);
  });
  return () => {
    clearTimeout(entered);
    unsubscribe();
  };
}
