// The script runtime the helper process evaluates once at start. It leaves
// one object for the helper, which drives each job through it: start(job),
// step() until false, then finish() for the outcome; warmUpJob() is the job
// it runs before taking real ones.
import { takeHost } from "./host";
import { Baseline } from "./isolation";
import type { Job } from "../model/scriptJob";
import { installJobGlobals } from "./jobGlobals";
import { JobRun } from "./jobRun";
import { Libraries } from "./modules";
import { installGlobals } from "./platform/globals";
import { WARM_UP_JOB } from "./warmUp";

const host = takeHost();
const libraries = new Libraries((source, uri) => host.evaluate(source, uri));
const randomUuid = installGlobals(libraries, (count) => host.randomHex(count));
let current: JobRun | undefined;
installJobGlobals(() => current?.globals);
const baseline = new Baseline(globalThis);

const runtime = {
  warmUpJob(): string {
    return JSON.stringify(WARM_UP_JOB);
  },
  start(jobText: string): void {
    current = new JobRun(JSON.parse(jobText) as Job, host, libraries, randomUuid);
    current.begin();
  },
  step(): boolean {
    return current?.step() ?? false;
  },
  finish(): string {
    const run = current;
    current = undefined;
    try {
      return run ? run.finish() : "{}";
    } finally {
      baseline.restore();
    }
  },
};

(globalThis as Record<string, unknown>).__zembraRuntime = runtime;
