// The job's own event loop: timers and pm.sendRequest exchanges wait here.
// The helper calls step() until it answers false, so the engine runs the
// promise jobs between two steps.

interface Timer {
  due: number;
  order: number;
  run: () => void;
  /** Set for setInterval: the timer comes back after each run. */
  every?: number;
}

export type Pending = () => void;

export class JobLoop {
  private readonly timers = new Map<number, Timer>();
  private readonly ready: Pending[] = [];
  private nextId = 1;
  private order = 0;

  constructor(private readonly sleep: (ms: number) => void) {}

  setTimer(callback: unknown, delay: unknown, args: unknown[], repeat: boolean): number {
    const id = this.nextId++;
    if (typeof callback !== "function") return id;
    const ms = Math.max(0, Number(delay) || 0);
    const timer: Timer = {
      due: Date.now() + ms,
      order: this.order++,
      run: () => callback(...args),
    };
    if (repeat) timer.every = Math.max(1, ms);
    this.timers.set(id, timer);
    return id;
  }

  clearTimer(id: unknown): void {
    this.timers.delete(Number(id));
  }

  /** Work that runs on a later step, such as one exchange with the core. */
  defer(work: Pending): void {
    this.ready.push(work);
  }

  /** Runs one piece of work; false when nothing is left. */
  step(): boolean {
    const work = this.ready.shift();
    if (work) {
      work();
      return true;
    }
    const next = this.earliest();
    if (!next) return false;
    const [id, timer] = next;
    const wait = timer.due - Date.now();
    if (wait > 0) this.sleep(wait);
    if (timer.every === undefined) this.timers.delete(id);
    else {
      timer.due = Math.max(timer.due + timer.every, Date.now());
      timer.order = this.order++;
    }
    timer.run();
    return true;
  }

  private earliest(): [number, Timer] | undefined {
    let best: [number, Timer] | undefined;
    for (const entry of this.timers) {
      const [, timer] = entry;
      if (!best || timer.due < best[1].due || (timer.due === best[1].due && timer.order < best[1].order)) best = entry;
    }
    return best;
  }
}
