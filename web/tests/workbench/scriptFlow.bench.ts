// What a 20-line post-response test adds to a send as the page makes it: the
// send flow, the dev server's bridge transport, the core's engine and its
// script helper, and a loopback server answering 1 KiB of JSON. The same
// send without scripts is the baseline. Run from web/ after `make build`:
//   npx vitest bench --run tests/workbench/scriptFlow.bench.ts
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, bench, describe } from "vitest";
import type { Variable } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { type FlowHost, type FlowInput, runScriptedSend } from "../../src/workbench/scriptFlow";
import { Core } from "../interchange/wire";

// The test the core's script bench runs too.
const TWENTY_LINE_TEST = readFileSync(new URL("../../../bench/script/twenty_line_test.js", import.meta.url), "utf8");

function kiloJson(): string {
  const items = Array.from({ length: 12 }, (_, index) => ({
    id: index + 1,
    name: `item number ${index + 1}`,
    active: (index + 1) % 3 === 0,
    tags: ["a", "b"],
  }));
  return JSON.stringify({ page: 1, total: 12, items }).padEnd(1024, " ");
}

const core = new Core();
let server: Server;
let base = "";

beforeAll(async () => {
  const body = kiloJson();
  server = createServer((_request, response) => {
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no port");
  base = `http://127.0.0.1:${address.port}`;
  await core.start();
  await core.call("PrepareScripts", []);
}, 30_000);

afterAll(async () => {
  await core.stop();
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

const host: FlowHost = {
  runScript: async (job) => ({ kind: "outcome", outcome: await core.call("RunScript", [job]) }),
  send: async (request) => {
    const response = await core.call("Send", [request]);
    return response ? { kind: "response", response } : { kind: "cancelled" };
  },
  keepChanges() {},
};

function input(test: string | null): FlowInput {
  const variables: Variable[] = [{ key: "base", value: base, enabled: true, secret: false }];
  return {
    draft: { ...blankDraft("col_1", 0), url: "{{base}}/items" },
    chain: [
      { kind: "request", id: "req_1", name: "List", ...(test ? { scripts: { postResponse: { source: test } } } : {}) },
    ],
    scopes: { environment: variables, collection: [], globals: [] },
    requestId: "req_1",
    requestName: "List",
    single: true,
  };
}

async function sendOnce(test: string | null): Promise<void> {
  const result = await runScriptedSend(input(test), host);
  if (result.kind !== "response") throw new Error(`the send ended as ${result.kind}`);
  if (test && result.report.tests.some((outcome) => outcome.status !== "passed")) throw new Error("a test failed");
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  return sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
}

/** Rounds of each kind in turn, so that a change of load falls on both. */
async function alternate(rounds: number, perRound: number): Promise<{ alone: number; tested: number }> {
  const alone: number[] = [];
  const tested: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    for (const [test, into] of [
      [null, alone],
      [TWENTY_LINE_TEST, tested],
    ] as const) {
      for (let index = 0; index < perRound; index += 1) {
        const started = performance.now();
        await sendOnce(test);
        into.push(performance.now() - started);
      }
    }
  }
  return { alone: median(alone), tested: median(tested) };
}

describe("a send of 1 KiB of JSON through the page's flow", () => {
  // tinybench reports no median, so the paired figure is measured here and printed.
  bench(
    "20 rounds of 25 sends alone, then 25 with a 20-line post-response test (medians printed)",
    async () => {
      await alternate(2, 10);
      const { alone, tested } = await alternate(20, 25);
      const added = (tested - alone).toFixed(2);
      console.log(`send alone ${alone.toFixed(2)} ms, with the test ${tested.toFixed(2)} ms: ${added} ms added`);
    },
    { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 },
  );
});
