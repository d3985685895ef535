// Load of the 10.5 MB workspace (secrets opened) timed in the page over the
// dev transport, in Chromium: from the call to the reply parsed, the way
// devTransport reads it (fetch, then response.json()). LoadHistory likewise.
// The window's figure is start_phases.mjs's "Load in the page after start".
// Run: ZEMBRA_BUILD=$PWD/build scripts/with-session.sh node bench/app/load_in_page.mjs
// Medians of ZEMBRA_BENCH_RUNS (9). Figures only; nothing passes or fails.
import { chromium } from "../../web/node_modules/playwright-core/index.mjs";
import { findChromium, startDevServer } from "../../web/tests/e2e/harness.mjs";
import { buildFolder } from "../../web/tests/window/harness.mjs";
import { heavyWorkspace, startSeedServer } from "./workspace.mjs";

const RUNS = Number(process.env.ZEMBRA_BENCH_RUNS ?? 9);
const build = buildFolder();

const seeder = await startSeedServer(build);
await seeder.call("Load", [false]);
await seeder.call("Save", [heavyWorkspace()]);
await seeder.stop();
const server = await startDevServer({ dataDir: seeder.folder });
const browser = await chromium.launch({ executablePath: findChromium(), args: ["--disable-gpu"] });
try {
  const page = await browser.newPage();
  // A page of the dev server's own origin, so the call is the page's own; the workbench is not needed.
  await page.goto(`${server.url}__missing#token=${server.token}`);
  const figures = await page.evaluate(
    async ({ token, runs }) => {
      const call = async (method) => {
        const start = performance.now();
        const response = await fetch("/__bridge/call", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Zembra-Token": token },
          body: JSON.stringify({ id: `bench-${Math.random()}`, method: `main.App.${method}`, args: method === "Load" ? [false] : [] }),
        });
        const reply = await response.json();
        // A core from before LoadHistory answers it with an error: no figure then.
        if (reply.error) return method === "Load" ? Number.NaN : 0;
        return performance.now() - start;
      };
      const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
      const load = [];
      const history = [];
      for (let run = 0; run < runs; run += 1) {
        load.push(await call("Load"));
        history.push(await call("LoadHistory"));
      }
      return { load: median(load), history: median(history), loads: load };
    },
    { token: server.token, runs: RUNS },
  );
  console.log(
    `Load, 10.5 MB workspace with secrets, reply parsed in the page (Chromium, dev transport): ${figures.load.toFixed(1)} ms` +
      ` (median of ${RUNS}; goal < 150 ms); LoadHistory ${figures.history.toFixed(1)} ms`,
  );
  console.error(`each Load: ${figures.loads.map((ms) => ms.toFixed(0)).join(", ")} ms`);
} finally {
  await browser.close();
  await server.stop();
}
