// The save queue: one pending slot, one running loop, a pause between saves.
// A burst of changes costs at most one Save per cycle, always with the newest
// state, and the last Save carries the final one.
import type { NativeCall } from "./nativeCall";
import { type SavedSnapshot, workspaceRecordOf } from "./persistence";

export const SAVE_PAUSE_MS = 250;

export type SaveWorkspace = (snapshot: SavedSnapshot) => Promise<void>;

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function createSaveQueue(call: NativeCall): SaveWorkspace {
  let pending: SavedSnapshot | null = null;
  let running: Promise<void> | null = null;

  async function loop(): Promise<void> {
    try {
      while (pending !== null) {
        const snapshot: SavedSnapshot = pending;
        pending = null;
        await call("Save", [workspaceRecordOf(snapshot)]);
        await pause(SAVE_PAUSE_MS);
      }
    } finally {
      // A snapshot left behind by a failed Save waits for the loop the next change starts.
      running = null;
    }
  }

  return (snapshot) => {
    pending = snapshot;
    running ??= loop();
    return running;
  };
}
