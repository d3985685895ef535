// A run's figures, gathered as results come: counts, the time of a request
// (average, fastest, slowest, 95th percentile) and the time spent in each
// phase across the run.
import type { RunResult, RunSummary } from "../workbench/runRecords";

export type { RunSummary } from "../workbench/runRecords";

export class SummaryBuilder {
  private requests = 0;
  private failedRequests = 0;
  private tests = 0;
  private failedTests = 0;
  private skippedTests = 0;
  private readonly times: number[] = [];
  private readonly phases = new Map<string, number>();

  constructor(private readonly startedAt: number) {}

  add(result: RunResult): void {
    this.requests += 1;
    if (result.failed) this.failedRequests += 1;
    for (const test of result.tests) {
      this.tests += 1;
      if (test.status === "failed") this.failedTests += 1;
      if (test.status === "skipped") this.skippedTests += 1;
    }
    if (result.status === null) return;
    this.times.push(result.timeMs);
    for (const phase of result.phases) this.phases.set(phase.name, (this.phases.get(phase.name) ?? 0) + phase.ms);
  }

  finish(endedAt: number): RunSummary {
    const times = [...this.times].sort((a, b) => a - b);
    const total = times.reduce((sum, time) => sum + time, 0);
    // Nearest rank: the smallest time that at least 95% of the requests took no longer than.
    const p95 = times.length === 0 ? 0 : (times[Math.ceil(times.length * 0.95) - 1] as number);
    return {
      requests: this.requests,
      failedRequests: this.failedRequests,
      tests: this.tests,
      failedTests: this.failedTests,
      skippedTests: this.skippedTests,
      averageMs: times.length === 0 ? 0 : Math.round(total / times.length),
      minMs: times[0] ?? 0,
      maxMs: times[times.length - 1] ?? 0,
      p95Ms: p95,
      phases: [...this.phases].map(([name, ms]) => ({ name, ms: Math.round(ms * 10) / 10 })),
      durationMs: Math.max(0, Math.round(endedAt - this.startedAt)),
    };
  }
}
