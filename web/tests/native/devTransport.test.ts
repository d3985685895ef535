import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { SLICE_MS } from "../../src/native/events";
import { devTransport } from "../../src/native/transports";

afterEach(() => vi.unstubAllGlobals());

// A closing page's call is asked to outlive the page only when the browser will take it.
test.each([
  ["an ordinary call", undefined, 10, false],
  ["a closing page's small call", { keepalive: true }, 10, true],
  ["a closing page's call past the browser's limit", { keepalive: true }, 70_000, false],
])("%s: keepalive %s", async (_name, options, size, keepalive) => {
  const seen: RequestInit[] = [];
  vi.stubGlobal("fetch", async (_url: string, init: RequestInit) => {
    seen.push(init);
    return new Response(JSON.stringify({ result: null }));
  });
  await devTransport("t").call("c1", "main.App.Save", ["x".repeat(size)], options);
  expect(seen[0]?.keepalive).toBe(keepalive);
});

describe("the event reader", () => {
  const LINES = 3_000;
  const lineOf = (index: number) => JSON.stringify({ event: "run", id: "c1", data: { index } });
  let server: Server;
  let base = "";

  beforeAll(async () => {
    // Every event in two writes, the second starting in the middle of a line,
    // so one read carries thousands of lines and one of them comes in halves.
    server = createServer((_request, response) => {
      const text = `${Array.from({ length: LINES }, (_, index) => lineOf(index)).join("\n")}\n`;
      const cut = text.length / 2 + 7;
      response.write(text.slice(0, cut));
      setTimeout(() => response.end(text.slice(cut)), 20);
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });

  afterAll(() => new Promise((resolve) => server.close(resolve)));

  test("hands every line over once and in order, and lets other tasks run while it does", async () => {
    const got: string[] = [];
    // The most lines handed over between two turns of a timer.
    let run = 0;
    let longestRun = 0;
    let ticking = true;
    const tick = () => {
      run = 0;
      if (ticking) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    await new Promise<void>((resolve) => {
      void devTransport("t", base).listen((line) => {
        got.push(line);
        run += 1;
        longestRun = Math.max(longestRun, run);
        // Work enough per line that a read's lines all at once would hold the thread for well over a slice.
        const until = performance.now() + 0.1;
        while (performance.now() < until);
      }, resolve);
    });
    ticking = false;
    expect(got.length).toBe(LINES);
    expect(got.every((line, index) => line === lineOf(index))).toBe(true);
    // A slice holds about SLICE_MS / 0.1 ms lines; a read holds many hundreds.
    expect(longestRun).toBeLessThan(3 * (SLICE_MS / 0.1));
  });
});
