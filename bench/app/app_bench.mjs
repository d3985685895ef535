// The real app in its WebKitGTK window, driven by WebKitWebDriver under the
// display scripts/bench.sh provides, against a plain WebKitGTK window showing
// an empty page (floor.c) measured the same way in the same rounds:
//   - start to an interactive workbench on the small workspace (2,000 bare
//     requests and 500 history entries) and on the heavy one (10.5 MB: the
//     store bench's 2,000 requests, 500 history entries, 50 tabs and 20
//     environments, with secrets), cold (a data folder and WebKit profile
//     never opened) and warm (the next start on the same folder), from
//     asking the driver for a session to the page showing the workbench;
//   - proportional memory (PSS) of the app and all its processes, idle, after
//     a 50 MB response and after ten, each in a tab of its own;
//   - Send → status for a 1 KiB body and Send → first lines for 50 MB, timed
//     in the page from the click to the next frame after the result shows.
// Both programs paint the same way: on the CPU when there is no GPU render
// node, as the app chooses for itself (core/shell/gtk/painting.h), else as
// WebKit chooses. Medians of 10. Figures only; nothing passes or fails.
import { spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startTestServer } from "../../web/tests/e2e/viewerSupport.mjs";
import { descendants, stopDriven } from "./driven.mjs";
import { bigWorkspace, heavyWorkspace, startSeedServer } from "./workspace.mjs";
import { buildFolder, childrenOf, freePort, isRunning } from "../../web/tests/window/harness.mjs";
import { fill, get, press } from "../../web/tests/window/ui.mjs";
import { Session, waitForDriver } from "../../web/tests/window/webdriver.mjs";

const RUNS = Number(process.env.ZEMBRA_BENCH_RUNS ?? 10);
// ZEMBRA_BENCH_STARTS=0 leaves out the start-up rounds (the send figures alone).
const STARTS = process.env.ZEMBRA_BENCH_STARTS !== "0";
// ZEMBRA_BENCH_SENDS=0 measures start-up and idle memory only.
const SENDS = process.env.ZEMBRA_BENCH_SENDS !== "0";
// The big responses, each in a tab of its own.
const BIG_TABS = 10;
const SETTLE_MS = 2_000;
const MB = 1024 * 1024;
// The big body's size; another size helps find where a failure starts.
const bigMB = Number(process.env.ZEMBRA_BENCH_BIG_MB ?? 50);
// The test server's document runs a record past the size it is asked for, and
// the engine refuses a body over 50 MiB: ask for a little less so the largest
// run stays a response the app shows.
const bigBytes = bigMB * MB - 64 * 1024;
const build = buildFolder();
const floorBinary = process.argv[2];
const CPU_PAINTING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
const hasRenderNode = existsSync("/dev/dri") && readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
// The app's own rule, applied to both, so the floor does not paint on a software GL rasteriser while the app does not.
const painting = process.env[CPU_PAINTING] !== undefined || !hasRenderNode ? "CPU" : "GPU";

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}


/** PSS in MiB of `pid` and everything it started, by process name. */
function pssByProcess(pid) {
  const parts = {};
  for (const each of [pid, ...descendants(pid)]) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${each}/smaps_rollup`, "utf8"));
      const name = readFileSync(`/proc/${each}/comm`, "utf8").trim();
      if (match) parts[name] = (parts[name] ?? 0) + Number(match[1]) / 1024;
    } catch {
      // ended meanwhile
    }
  }
  return parts;
}

const total = (parts) => Object.values(parts).reduce((sum, each) => sum + each, 0);

/** PSS in MiB summed over `pid` and everything it started. */
const pssOfTree = (pid) => total(pssByProcess(pid));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Ready when the workbench shows the workspace's tree; a first start's welcome screen is passed at once.
const ZEMBRA_READY = `const pass = [...document.querySelectorAll("button")].find((b) => b.textContent === "Continue without an account");
if (pass) pass.click();
return document.querySelector('nav[aria-label="Modes"]') !== null &&
  document.querySelectorAll("[data-testid=collections-tree] button").length > 0;`;
const FLOOR_READY = `return document.readyState === "complete" && document.title === "floor";`;

/** Starts `binary --automation` through a driver of its own with `env`; resolves once `ready` holds in the page. */
async function launch(binary, env, ready) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", process.env.ZEMBRA_BENCH_LOG ? "inherit" : "ignore"] });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  const started = performance.now();
  const session = await Session.create(base, {
    "webkitgtk:browserOptions": { binary, args: ["--automation"] },
  });
  for (;;) {
    if (await session.execute(ready).catch(() => false)) break;
    if (performance.now() - started > 60_000) throw new Error(`${binary} never became ready`);
  }
  const startMs = performance.now() - started;
  const pid = childrenOf(driver.pid).find(isRunning);
  const stop = () => stopDriven(session, driver, pid);
  return { session, pid, startMs, stop };
}

/** A home of its own for one cold-then-warm pair; with `seed`, the app's data folder starts as a copy of it. */
function freshHome(seed) {
  const home = mkdtempSync(join(tmpdir(), "zembra-bench-app-"));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), XDG_CACHE_HOME: join(home, ".cache") };
  env.XDG_DATA_HOME = join(home, ".local/share");
  for (const name of Object.keys(env)) if (name.startsWith("ZEMBRA_")) delete env[name];
  if (painting === "CPU") env[CPU_PAINTING] = "1";
  if (seed) {
    const data = join(home, "data");
    mkdirSync(data);
    for (const file of readdirSync(seed)) cpSync(join(seed, file), join(data, file), { recursive: true });
    env.ZEMBRA_DATA_DIR = data;
  }
  return { env, remove: () => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}


/** Writes `workspace` into a data folder through the dev server's Save, the page's own path. */
async function seedFolder(workspace) {
  const seeder = await startSeedServer(build);
  const reply = async (method, args) => {
    const answer = JSON.parse(await seeder.call(method, args));
    if (answer.error) throw new Error(`${method}: ${answer.error.message}`);
    return answer.result;
  };
  await reply("Load", [false]);
  await reply("Save", [workspace]);
  const loaded = await reply("Load", [false]);
  // Load leaves history to its own call when the core is one that defers it.
  const history = loaded.history ?? (await reply("LoadHistory", []));
  if (loaded.requests.length !== workspace.requests.length || history.length !== workspace.history.length)
    throw new Error("the workspace was not stored");
  await seeder.stop();
  return seeder.folder;
}

/** Runs `act` (a statement) in the page and times it until `done` (an expression) holds, to the next frame. */
function timeInPage(session, act, done) {
  // Written into the script itself: the page's policy allows no eval.
  return session.executeAsync(
    `const finish = arguments[arguments.length - 1];
     const start = performance.now();
     ${act}
     const check = () => ((${done}) ? requestAnimationFrame(() => finish(performance.now() - start)) : requestAnimationFrame(check));
     check();`,
  );
}

const CLICK_SEND = `[...document.querySelectorAll("button")].find((b) => b.textContent === "Send").click();`;
// A row is its gutter (number, fold toggle) and then its text.
const firstRow = `document.querySelector("[data-testid=line-view] [data-row='0']")?.lastElementChild?.textContent ?? ""`;

async function sends(app, local) {
  const { session } = app;
  await session.command("POST", "/timeouts", { script: 30_000 });
  await press(session, "button", "New tab");
  const url = await get(session, "textbox", "URL");
  const status = [];
  for (let run = 1; run <= RUNS; run += 1) {
    // Each run answers with a status of its own, so the new badge tells itself from the last one.
    const code = 200 + (run % 2);
    await fill(session, url, `${local.base}/json?bytes=1024&run=${run}&status=${code}`);
    status.push(
      await timeInPage(
        session,
        CLICK_SEND,
        `(document.querySelector("[data-testid=response-status]")?.textContent ?? "").split(" ")[0] === "${code}"`,
      ),
    );
  }
  const big = [];
  let afterFirstBig = {};
  for (let run = 1; run <= BIG_TABS; run += 1) {
    await press(session, "button", "New tab");
    const tabUrl = await get(session, "textbox", "URL");
    await fill(session, tabUrl, `${local.base}/json?bytes=${bigBytes}&run=${run}`);
    const shown = await timeInPage(session, CLICK_SEND, `(${firstRow}).startsWith('{"run":${run},')`).catch(
      () => null,
    );
    if (shown === null) {
      // Nothing within the script time-out: report it rather than wait on every run.
      big.push(Number.POSITIVE_INFINITY);
      break;
    }
    big.push(shown);

    if (run === 1) {
      await sleep(SETTLE_MS);
      afterFirstBig = pssByProcess(app.pid);
    }
    process.stderr.write(`big response ${run}: ${fmt(shown)}, PSS ${mib(pssOfTree(app.pid))}\n`);
  }
  await sleep(SETTLE_MS);
  const afterLastBig = pssByProcess(app.pid);
  // The web process gives freed heap back on its own schedule: how it goes on from there.
  let waited = SETTLE_MS;
  for (const later of [5_000, 10_000, 20_000]) {
    await sleep(later - waited);
    waited = later;
    process.stderr.write(`${later / 1000} s after the last: PSS ${mib(pssOfTree(app.pid))}\n`);
  }
  return { status, big, afterFirstBig, afterLastBig };
}

const fmt = (ms) => `${Math.round(ms)} ms`;
const mib = (value) => `${Math.round(value)} MiB`;
const ratio = (a, b) => (a / b).toFixed(2);

const WORKSPACES = [
  ["small", "small workspace (0.67 MB)"],
  ["heavy", "10.5 MB workspace"],
];

async function main() {
  const zembra = join(build, "zembra");
  const seeds = { small: await seedFolder(bigWorkspace()), heavy: await seedFolder(heavyWorkspace()) };
  const figures = {};
  const keep = (key, value) => {
    figures[key] ??= [];
    figures[key].push(value);
  };
  try {
    for (let run = 1; STARTS && run <= RUNS; run += 1) {
      // Every program in each round, so a change of load on this machine falls on all.
      const programs = [
        ...WORKSPACES.map(([key]) => [zembra, ZEMBRA_READY, key, seeds[key]]),
        [floorBinary, FLOOR_READY, "floor", null],
      ];
      for (const [binary, ready, key, seedFrom] of programs) {
        const home = freshHome(seedFrom);
        try {
          const cold = await launch(binary, home.env, ready);
          // A session as short as a user's: what the first start leaves (the welcome
          // screen's mark in the page's storage, the workspace as entered) is written
          // in its first seconds, and the warm start is measured on that.
          await sleep(SETTLE_MS);
          await cold.stop();
          const warm = await launch(binary, home.env, ready);
          await sleep(SETTLE_MS);
          const idle = pssOfTree(warm.pid);
          await warm.stop();
          keep(`${key}Cold`, cold.startMs);
          keep(`${key}Warm`, warm.startMs);
          keep(`${key}Idle`, idle);
        } finally {
          home.remove();
        }
      }
      const last = (key) =>
        `${key} cold ${fmt(figures[`${key}Cold`].at(-1))} warm ${fmt(figures[`${key}Warm`].at(-1))}` +
        ` idle ${mib(figures[`${key}Idle`].at(-1))}`;
      process.stderr.write(`round ${run}: ${["small", "heavy", "floor"].map(last).join(" | ")}\n`);
    }

    let sent;
    if (SENDS) {
      const local = await startTestServer();
      const home = freshHome(seeds.small);
      try {
        const warmup = await launch(zembra, home.env, ZEMBRA_READY);
        await warmup.stop();
        const app = await launch(zembra, home.env, ZEMBRA_READY);
        try {
          sent = await sends(app, local);
        } finally {
          await app.stop();
        }
      } finally {
        home.remove();
        await local.stop();
      }
    }

    const m = Object.fromEntries(Object.entries(figures).map(([key, values]) => [key, median(values)]));
    console.log(`Medians of ${RUNS}; both painting on the ${painting}; floor: empty page`);
    console.log(`| Measure | Zembra | Floor | Ratio (goal) |`);
    console.log(`|---|---|---|---|`);
    for (const [key, name] of STARTS ? WORKSPACES : []) {
      const goals = key === "heavy" ? ["≤ 1.3", "≤ 1.4"] : ["≤ 1.5", "≤ 1.5"];
      console.log(`| cold start → interactive, ${name} | ${fmt(m[`${key}Cold`])} | ${fmt(m.floorCold)} | ${ratio(m[`${key}Cold`], m.floorCold)} |`);
      console.log(`| warm start → interactive, ${name} | ${fmt(m[`${key}Warm`])} | ${fmt(m.floorWarm)} | ${ratio(m[`${key}Warm`], m.floorWarm)} (${goals[0]}) |`);
      console.log(`| idle PSS, app + WebKit processes, ${name} | ${mib(m[`${key}Idle`])} | ${mib(m.floorIdle)} | ${ratio(m[`${key}Idle`], m.floorIdle)} (${goals[1]}) |`);
    }
    if (!sent) return;
    const one = total(sent.afterFirstBig);
    const all = total(sent.afterLastBig);
    console.log(`| PSS after one ${bigMB} MB response | ${mib(one)} | | |`);
    console.log(
      `| PSS after ${sent.big.length} ${bigMB} MB responses in as many tabs | ${mib(all)} | | ${ratio(all, one)} of one (≤ 1.3) |`,
    );
    // Which process holds it: after one, then after the last.
    for (const name of Object.keys({ ...sent.afterFirstBig, ...sent.afterLastBig }))
      console.log(`|   ${name} | ${mib(sent.afterFirstBig[name] ?? 0)} → ${mib(sent.afterLastBig[name] ?? 0)} | | |`);
    console.log(`| Send → status, 1 KiB | ${fmt(median(sent.status))} | | |`);
    const bigFigure = Number.isFinite(Math.max(...sent.big))
      ? `${fmt(median(sent.big))} (max ${fmt(Math.max(...sent.big))})`
      : "not shown within 30 s";
    console.log(`| Send → first lines, ${bigMB} MB JSON | ${bigFigure} | | (< 2.5 s) |`);
  } finally {
    for (const seed of Object.values(seeds)) rmSync(seed, { recursive: true, force: true });
  }
}

await main();
