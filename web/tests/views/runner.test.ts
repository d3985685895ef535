import { describe, expect, test } from "vitest";
import { cliReporter } from "../../src/run/reporters/cli";
import { reportFileName, reportText } from "../../src/views/runner/exportRun";
import { checklistOf, moveRow } from "../../src/views/runner/runRows";
import type { RunResult } from "../../src/workbench/runRecords";
import type { StoredRun } from "../../src/workbench/runState";
import { collection, folder, request } from "../workbench/fixtures";

describe("the run checklist", () => {
  const catalog = {
    collections: [collection("col_1")],
    folders: [
      folder("f_1", { name: "Users", sortKey: "b" }),
      folder("f_2", { name: "Admin", parentId: "f_1", sortKey: "a" }),
    ],
    requests: [
      request("login", { name: "Log in", sortKey: "a" }),
      request("list", { name: "List", folderId: "f_1", sortKey: "b" }),
      request("ban", { name: "Ban", folderId: "f_2", sortKey: "a" }),
      request("last", { name: "Last", sortKey: "c" }),
    ],
  };

  test("a collection's requests and a folder's in the order the run goes, with their paths", () => {
    expect(checklistOf(catalog, "col_1", null).map((row) => row.path)).toEqual([
      "Log in",
      "Users / Admin / Ban",
      "Users / List",
      "Last",
    ]);
    expect(checklistOf(catalog, "col_1", "f_1").map((row) => row.id)).toEqual(["ban", "list"]);
    expect(checklistOf(catalog, "gone", null)).toEqual([]);
  });

  test.each([
    [0, 2, ["b", "c", "a", "d"]],
    [3, 0, ["d", "a", "b", "c"]],
    [1, 1, ["a", "b", "c", "d"]],
    [0, -1, ["a", "b", "c", "d"]],
    [3, 4, ["a", "b", "c", "d"]],
  ])("moving row %i to %i", (from, to, expected) => {
    expect(moveRow(["a", "b", "c", "d"], from, to)).toEqual(expected);
  });
});

describe("a kept run's reports", () => {
  const results: RunResult[] = [1, 2].map((iteration) => ({
    sequence: iteration,
    iteration,
    requestId: "r1",
    name: "Check",
    path: "Check",
    method: "GET",
    url: "{{base}}/check",
    status: 200,
    timeMs: 3,
    sizeBytes: 2,
    phases: [{ name: "Waiting", ms: 3 }],
    tests: [{ name: "ok", status: "failed", message: "expected <false>" }],
    error: null,
    failed: true,
    console: [],
    response: null,
  }));
  const run: StoredRun = {
    id: "run_1",
    collectionId: "col_1",
    folderId: null,
    collection: "A & B",
    target: "A & B / Users",
    startedAt: 0,
    iterations: 2,
    results,
    summary: {
      requests: 2,
      failedRequests: 2,
      tests: 2,
      failedTests: 2,
      skippedTests: 0,
      averageMs: 3,
      minMs: 3,
      maxMs: 3,
      p95Ms: 3,
      phases: [{ name: "Waiting", ms: 6 }],
      durationMs: 10,
    },
    stopped: null,
    truncated: false,
  };

  test("are the reporters' texts for the same events, escaped, with a file name of the target", () => {
    const junit = reportText(run, "junit");
    expect(junit).toContain('<testsuites name="A &amp; B">');
    expect(junit).toContain('name="Check (iteration 2)"');
    expect(junit).toContain('message="expected &lt;false&gt;"');
    const json = JSON.parse(reportText(run, "json"));
    expect(json.iterations).toBe(2);
    expect(json.results).toHaveLength(2);
    expect(json.summary.failedRequests).toBe(2);
    expect(reportFileName(run, "junit")).toBe("A-B-Users.xml");
    expect(reportFileName({ ...run, target: "///" }, "json")).toBe("run.json");
    // The cli reporter reads the same events (a sanity check that they are whole).
    expect(cliReporter({ colour: false })({ type: "result", result: results[0] as RunResult })).toContain("Check");
  });
});
