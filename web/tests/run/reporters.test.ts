// What the reports carry that a CI system or a terminal can get wrong: text
// XML cannot hold, the percentile of a handful of times, and the summary's
// phases adding up across requests.
import { describe, expect, test } from "vitest";
import { xmlText } from "../../src/run/reporters/junit";
import type { RunResult } from "../../src/run/runner";
import { SummaryBuilder } from "../../src/run/summary";

function result(timeMs: number, failed = false): RunResult {
  return {
    sequence: 1,
    iteration: 1,
    requestId: "r",
    name: "r",
    path: "r",
    method: "GET",
    url: "",
    status: 200,
    timeMs,
    sizeBytes: 0,
    phases: [{ name: "Waiting", ms: timeMs }],
    tests: [{ name: "t", status: failed ? "failed" : "passed", message: "" }],
    error: null,
    failed,
    console: [],
    response: null,
  };
}

describe("reports", () => {
  test("XML text keeps markup and line breaks escaped and drops what XML cannot carry", () => {
    expect(xmlText('a<b>&"c"\n\u0001\uD800z\uD83D\uDE00')).toBe("a&lt;b&gt;&amp;&quot;c&quot;&#10;z\uD83D\uDE00");
  });

  test("the summary: counts, nearest-rank p95, phase totals", () => {
    const summary = new SummaryBuilder(1000);
    for (let time = 1; time <= 20; time++) summary.add(result(time, time === 7));
    expect(summary.finish(1500)).toMatchObject({
      requests: 20,
      failedRequests: 1,
      tests: 20,
      failedTests: 1,
      averageMs: 11,
      minMs: 1,
      maxMs: 20,
      p95Ms: 19,
      phases: [{ name: "Waiting", ms: 210 }],
      durationMs: 500,
    });
  });
});
