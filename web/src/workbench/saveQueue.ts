// The save queue: one pending slot, one running loop, a pause between saves.
// A burst of changes costs at most one Save per cycle, always with the newest
// state, and the last Save carries the final one. Before the window closes
// the queue is flushed: what waits is saved at once, without the pause.
import type { NativeCall } from "./nativeCall";
import { type SavedSnapshot, workspaceRecordOf } from "./persistence";

export const SAVE_PAUSE_MS = 250;

export interface SaveQueue {
  /** Queues the snapshot; gives the running loop's completion. */
  save(snapshot: SavedSnapshot): Promise<void>;
  /**
   * Saves whatever waits now, skipping the pauses, and gives the completion
   * of that last save; settles at once when nothing waits. The page is on its
   * way out, so the calls are asked to outlive it.
   */
  flush(): Promise<void>;
}

export function createSaveQueue(call: NativeCall): SaveQueue {
  let pending: SavedSnapshot | null = null;
  let running: Promise<void> | null = null;
  let flushing = false;
  let endPause: (() => void) | null = null;

  function pause(ms: number): Promise<void> {
    if (flushing) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(done, ms);
      function done() {
        clearTimeout(timer);
        endPause = null;
        resolve();
      }
      endPause = done;
    });
  }

  async function loop(): Promise<void> {
    try {
      while (pending !== null) {
        const snapshot: SavedSnapshot = pending;
        pending = null;
        await call("Save", [workspaceRecordOf(snapshot)], undefined, flushing ? { keepalive: true } : undefined);
        await pause(SAVE_PAUSE_MS);
      }
    } finally {
      // A snapshot left behind by a failed Save waits for the loop the next change (or a flush) starts.
      running = null;
      flushing = false;
    }
  }

  function save(snapshot: SavedSnapshot): Promise<void> {
    pending = snapshot;
    running ??= loop();
    return running;
  }

  return {
    save,
    flush() {
      if (running === null && pending === null) return Promise.resolve();
      flushing = true;
      endPause?.();
      running ??= loop();
      return running;
    },
  };
}
