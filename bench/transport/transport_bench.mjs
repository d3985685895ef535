// The dev transport's own cost, against zembra-devserver: a small bridge call
// (WebApp) repeated on one kept-alive connection, and 64 calls at once, each on
// a connection of its own, as a page sends that many in parallel. Medians of 10
// rounds; a call that fails or is refused is counted, never retried.
import { Agent, request } from "node:http";
import { startDevServer } from "../../web/tests/e2e/harness.mjs";

const ROUNDS = 10;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function call(server, agent) {
  const body = JSON.stringify({ id: "1", method: "main.App.WebApp", args: [] });
  const target = new URL("/__bridge/call", server.url);
  return new Promise((resolve) => {
    const sent = request(
      target,
      { method: "POST", agent, headers: { "Content-Type": "application/json", "X-Zembra-Token": server.token } },
      (response) => {
        response.resume();
        response.on("end", () => resolve(response.statusCode === 200));
      },
    );
    sent.on("error", () => resolve(false));
    sent.end(body);
  });
}

const server = await startDevServer();
try {
  const kept = new Agent({ keepAlive: true, maxSockets: 1 });
  await call(server, kept);
  const perCall = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const start = performance.now();
    for (let i = 0; i < 50; i += 1) await call(server, kept);
    perCall.push((performance.now() - start) / 50);
  }
  kept.destroy();
  const together = [];
  let failed = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    const agent = new Agent({ keepAlive: false, maxSockets: Number.POSITIVE_INFINITY });
    const start = performance.now();
    const results = await Promise.all(Array.from({ length: 64 }, () => call(server, agent)));
    together.push(performance.now() - start);
    failed += results.filter((ok) => !ok).length;
    agent.destroy();
  }
  console.log(`kept-alive call: median ${median(perCall).toFixed(2)} ms`);
  console.log(`64 calls at once: median ${median(together).toFixed(1)} ms, ${failed} of ${64 * ROUNDS} failed`);
} finally {
  await server.stop();
}
