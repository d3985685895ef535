// Once the workspace is entered, every change of what is saved goes to the
// save queue; each loop's outcome is reported once, however many changes
// shared it.
import type { Notify } from "./notices";
import { persistedPartChanged, savedSnapshotOf } from "./persistence";
import { SAVE_NOTICE_ID } from "./notices";
import type { SaveWorkspace } from "./saveQueue";
import type { WorkbenchState } from "./state";
import type { WorkbenchStore } from "./store";

const FALLBACK_MESSAGE = "Something went wrong.";

function messageOf(error: unknown): string {
  if (typeof error === "object" && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return FALLBACK_MESSAGE;
}

export function startPersistence(store: WorkbenchStore, saveWorkspace: SaveWorkspace, notify: Notify): () => void {
  let watched: Promise<void> | null = null;
  const save = (state: WorkbenchState) => {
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
  // Entering changed the state already (seeded samples, renumbered tabs): save it as entered.
  save(store.getState());
  return store.subscribe((next, previous) => {
    if (next.guest && persistedPartChanged(previous, next)) save(next);
  });
}
