// Where a warm start of the real window goes, phase by phase, on one of the
// app benchmark's workspaces (ZEMBRA_BENCH_WORKSPACE: "small", 2,000 bare
// requests and 500 history entries, or "heavy", the 10.5 MB one). Each run opens
// a fresh home once (cold, not measured) and then again (warm), and puts the
// warm start on one clock (wall time, which the page, this script and the
// app's "first call" report share):
//   session asked → app process → web process → page request → HTML → scripts
//   → DOMContentLoaded → first bridge call → Load reply → workbench with tree.
// After the start it times Load again through the page's relay and splits it
// into a trivial call's round trip, the JSON parse and the copy into the page,
// and times LoadHistory the same way.
// Run: ZEMBRA_BUILD=$PWD/build scripts/with-session.sh node bench/app/start_phases.mjs [FLOOR]
// with FLOOR the plain window run.sh builds (build/bench-app-floor), measured alongside.
// Medians of ZEMBRA_BENCH_RUNS (5). Figures only; nothing passes or fails.
import { spawn } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { descendants, stopDriven } from "./driven.mjs";
import { bigWorkspace, heavyWorkspace, startSeedServer } from "./workspace.mjs";
import { buildFolder, childrenOf, freePort, isRunning } from "../../web/tests/window/harness.mjs";
import { Session, waitForDriver } from "../../web/tests/window/webdriver.mjs";

const RUNS = Number(process.env.ZEMBRA_BENCH_RUNS ?? 5);
const heavy = process.env.ZEMBRA_BENCH_WORKSPACE === "heavy";
const build = buildFolder();
const zembra = join(build, "zembra");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Process start times in wall-clock ms: the kernel counts clock ticks (10 ms)
// since boot, and the boot time it reports is in whole seconds, so go by uptime.
function startedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const uptimeMs = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
  return Date.now() - uptimeMs + Number(fields[19]) * 10;
}
const commOf = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();


/** Seeds a data folder through the dev server's Save; also times the core's Load over loopback HTTP. */
async function seedFolder() {
  const seeder = await startSeedServer(build);
  await seeder.call("Load", [false]);
  await seeder.call("Save", [heavy ? heavyWorkspace() : bigWorkspace()]);
  const loads = [];
  let bytes = 0;
  for (let i = 0; i < 5; i += 1) {
    const start = performance.now();
    bytes = (await seeder.call("Load", [false])).length;
    loads.push(performance.now() - start);
  }
  await seeder.stop();
  return { folder: seeder.folder, coreLoadMs: median(loads), loadBytes: bytes };
}

function freshHome(seed) {
  const home = mkdtempSync(join(tmpdir(), "zembra-phases-"));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), XDG_CACHE_HOME: join(home, ".cache") };
  env.XDG_DATA_HOME = join(home, ".local/share");
  for (const name of Object.keys(env)) if (name.startsWith("ZEMBRA_")) delete env[name];
  const data = join(home, "data");
  mkdirSync(data);
  for (const file of readdirSync(seed)) cpSync(join(seed, file), join(data, file), { recursive: true });
  env.ZEMBRA_DATA_DIR = data;
  env.ZEMBRA_REPORT_FIRST_CALL = "1";
  return { env, remove: () => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

// Installed by the first script the driver runs: notes when the relay's first
// replies arrive and when the tree first shows, frame by frame.
const WATCH = `if (!window.__phases) {
  const phases = { installedAt: Date.now(), readyState: document.readyState, replies: [], tree: 0 };
  window.__phases = phases;
  addEventListener("message", (event) => {
    if (event.data && event.data.zembraBridge === "reply") phases.replies.push(Date.now());
  });
  const look = () => {
    const pass = [...document.querySelectorAll("button")].find((b) => b.textContent === "Continue without an account");
    if (pass) pass.click();
    if (document.querySelectorAll("[data-testid=collections-tree] button").length > 0) phases.tree = Date.now();
    else requestAnimationFrame(look);
  };
  look();
}
return window.__phases.tree > 0;`;

const TIMELINE = `const nav = performance.getEntriesByType("navigation")[0];
const origin = performance.timeOrigin;
const at = (ms) => (ms ? origin + ms : 0);
const scripts = performance.getEntriesByType("resource");
return {
  origin,
  responseEnd: at(nav?.responseEnd),
  domInteractive: at(nav?.domInteractive), domContentLoaded: at(nav?.domContentLoadedEventEnd),
  resources: scripts.map((r) => ({ name: r.name.replace(/^.*\\//, ""), start: at(r.startTime), end: at(r.responseEnd) })),
  paints: performance.getEntriesByType("paint").map((p) => ({ name: p.name, at: at(p.startTime) })),
  phases: window.__phases,
  nodes: document.getElementsByTagName("*").length,
};`;

// Load again through the page's own relay, split into its parts.
const SPLIT = `const finish = arguments[arguments.length - 1];
let ticket = 0;
const call = (method, args) => new Promise((resolve) => {
  const mine = "phases-" + (ticket += 1);
  const listen = (event) => {
    if (event.data && event.data.zembraBridge === "reply" && event.data.ticket === mine) {
      removeEventListener("message", listen);
      resolve(JSON.parse(event.data.text));
    }
  };
  addEventListener("message", listen);
  postMessage({ zembraBridge: "call", ticket: mine, text: JSON.stringify({ id: mine, method: "main.App." + method, args }) }, location.origin);
});
(async () => {
  const timed = async (method, args) => { const s = performance.now(); const r = await call(method, args); return [performance.now() - s, r]; };
  const trivial = [], load = [], parse = [], copy = [], history = [];
  let reply, entries;
  for (let i = 0; i < 5; i += 1) {
    trivial.push((await timed("WebApp", []))[0]);
    const [ms, r] = await timed("Load", [false]);
    load.push(ms); reply = r;
    const [historyMs, h] = await timed("LoadHistory", []);
    history.push(historyMs); entries = h;
  }
  const text = JSON.stringify(reply);
  for (let i = 0; i < 5; i += 1) {
    let s = performance.now(); JSON.parse(text); parse.push(performance.now() - s);
    s = performance.now(); structuredClone(reply); copy.push(performance.now() - s);
  }
  const mid = (v) => v.sort((a, b) => a - b)[2];
  finish({ trivial: mid(trivial), load: mid(load), parse: mid(parse), copy: mid(copy), bytes: text.length,
    requests: reply.result.requests.length, historyMs: mid(history),
    history: (reply.result.history ?? entries.result ?? []).length });
})();`;

async function launch(env, binary = zembra, readyCheck = WATCH) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "pipe", "ignore"] });
  let out = "";
  driver.stdout.on("data", (chunk) => {
    out += chunk;
  });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  const asked = Date.now();
  const session = await Session.create(base, { "webkitgtk:browserOptions": { binary, args: ["--automation"] } });
  const created = Date.now();
  for (;;) {
    if (await session.execute(readyCheck).catch(() => false)) break;
    if (Date.now() - asked > 60_000) throw new Error("never ready");
  }
  const ready = Date.now();
  const pid = childrenOf(driver.pid).find(isRunning);
  const stop = () => stopDriven(session, driver, pid);
  return { session, pid, asked, created, ready, stop, firstCall: () => Number(/first call (\d+)/.exec(out)?.[1] ?? 0) / 1000 };
}

async function warmRun(seed) {
  const home = freshHome(seed);
  try {
    const cold = await launch(home.env);
    // Let the first start write what it leaves (see app_bench.mjs).
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    await cold.stop();
    const app = await launch(home.env);
    try {
      const t = await app.session.execute(TIMELINE);
      await app.session.command("POST", "/timeouts", { script: 30_000 });
      const split = await app.session.executeAsync(SPLIT);
      const web = descendants(app.pid).find((pid) => commOf(pid).startsWith("WebKitWebProces"));
      const tree = t.phases.tree || app.ready;
      const points = {
        "app process started": startedAt(app.pid),
        "web process started": web ? startedAt(web) : 0,
        "driver session made": app.created,
        "page's navigation started": t.origin,
        "HTML received": t.responseEnd,
        "HTML parsed (DOM interactive)": t.domInteractive,
        "bundle run (DOMContentLoaded)": t.domContentLoaded,
        "first contentful paint": t.paints.find((p) => p.name === "first-contentful-paint")?.at ?? 0,
        "first bridge call": app.firstCall(),
        // Load and the account check go out together; the check answers first.
        "first reply in the page (account check)": t.phases.replies[0] ?? 0,
        "second reply in the page (Load)": t.phases.replies[1] ?? 0,
        "workbench with tree": tree,
        "driver saw it": app.ready,
      };
      if (process.env.ZEMBRA_BENCH_LOG) process.stderr.write(`${JSON.stringify({ resources: t.resources, paints: t.paints })}\n`);
      return { points, asked: app.asked, split, installedAt: t.phases.installedAt, readyState: t.phases.readyState, paints: t.paints, nodes: t.nodes };
    } finally {
      await app.stop();
    }
  } finally {
    home.remove();
  }
}

const FLOOR_READY = `return document.readyState === "complete" && document.title === "floor";`;

/** The plain window (floor.c) on the same clock: its session, navigation and load. */
async function floorRun(binary) {
  const home = mkdtempSync(join(tmpdir(), "zembra-phases-floor-"));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, ".config"), XDG_CACHE_HOME: join(home, ".cache") };
  try {
    await (await launch(env, binary, FLOOR_READY)).stop();
    const app = await launch(env, binary, FLOOR_READY);
    try {
      const t = await app.session.execute(TIMELINE);
      const web = descendants(app.pid).find((pid) => commOf(pid).startsWith("WebKitWebProces"));
      return {
        asked: app.asked,
        points: {
          "app process started": startedAt(app.pid),
          "web process started": web ? startedAt(web) : 0,
          "driver session made": app.created,
          "page's navigation started": t.origin,
          "driver saw it": app.ready,
        },
      };
    } finally {
      await app.stop();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

function table(title, runs) {
  console.log(title);
  console.log("| Point | at | since previous |");
  console.log("|---|---|---|");
  let previous = 0;
  for (const name of Object.keys(runs[0].points)) {
    const at = median(runs.map((r) => (r.points[name] ? r.points[name] - r.asked : Number.NaN)));
    console.log(`| ${name} | ${Math.round(at)} | ${Math.round(at - previous)} |`);
    previous = at;
  }
}

async function main() {
  const floorBinary = process.argv[2];
  const seed = await seedFolder();
  try {
    const runs = [];
    const floors = [];
    for (let run = 1; run <= RUNS; run += 1) {
      if (floorBinary) floors.push(await floorRun(floorBinary));
      const result = await warmRun(seed.folder);
      runs.push(result);
      const line = Object.entries(result.points)
        .map(([name, at]) => `${name} ${at ? Math.round(at - result.asked) : "?"}`)
        .join(", ");
      process.stderr.write(`run ${run} (ms after asking for the session): ${line}; watch installed at ${Math.round(result.installedAt - result.asked)} (${result.readyState})\n`);
    }
    table(`Warm start phases, medians of ${RUNS}; ms after asking the driver for a session`, runs);
    if (floors.length) table("The plain window (floor), same clock", floors);
    const s = (key) => median(runs.map((r) => r.split[key])).toFixed(1);
    console.log(
      `Load in the page after start: ${s("load")} ms round trip (a trivial call ${s("trivial")} ms); ` +
        `reply ${(runs[0].split.bytes / 1024).toFixed(0)} KiB JSON, parse ${s("parse")} ms, structured copy ${s("copy")} ms; ` +
        `LoadHistory ${s("historyMs")} ms round trip (${runs[0].split.history} entries); ` +
        `core Load over the dev server's loopback HTTP ${seed.coreLoadMs.toFixed(1)} ms (${(seed.loadBytes / 1024).toFixed(0)} KiB)`,
    );
    console.log(`DOM elements in the workbench: ${median(runs.map((r) => r.nodes))}`);
  } finally {
    rmSync(seed.folder, { recursive: true, force: true });
  }
}

await main();
