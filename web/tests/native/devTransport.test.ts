import { afterEach, expect, test, vi } from "vitest";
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
