// Helpers for the sidebar and frame journeys: the loaded page, a loopback
// server to send to, a workspace written straight through the bridge, files
// for the import dialog and the longest main-thread task of a step.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { listenOnLoopback } from "./harness.mjs";

const saves = new WeakMap();

/** Counts the page's Save calls in flight, so a journey can wait for the save queue. */
export function watchSaves(page) {
  if (saves.has(page)) return;
  const state = { pending: 0, last: Date.now() };
  saves.set(page, state);
  const isSave = (request) =>
    request.url().endsWith("/__bridge/call") && (request.postData() ?? "").includes('"main.App.Save"');
  page.on("request", (request) => {
    if (!isSave(request)) return;
    state.pending += 1;
    state.last = Date.now();
  });
  const done = (request) => {
    if (!isSave(request)) return;
    state.pending -= 1;
    state.last = Date.now();
  };
  page.on("requestfinished", done);
  page.on("requestfailed", done);
}

export async function openApp(page, server) {
  watchSaves(page);
  await page.goto(server.pageUrl);
  await page.getByRole("navigation", { name: "Modes" }).waitFor({ timeout: 15_000 });
}

/** An HTTP server on 127.0.0.1 that answers every request with a small JSON body. */
export async function startTarget() {
  const target = createServer((request, response) => {
    const status = request.url?.startsWith("/missing") ? 404 : 200;
    response.writeHead(status, { "content-type": "application/json" });
    response.end(JSON.stringify({ path: request.url }));
  });
  return { base: await listenOnLoopback(target), close: () => new Promise((resolve) => target.close(resolve)) };
}

async function bridge(server, method, args) {
  const response = await fetch(`${server.url}__bridge/call`, {
    method: "POST",
    headers: { "content-type": "application/json", "X-Zembra-Token": server.token },
    body: JSON.stringify({ id: `seed-${method}`, method: `main.App.${method}`, args }),
  });
  const answer = await response.json();
  if (answer.error) throw new Error(`${method}: ${answer.error.message}`);
  return answer.result;
}

/** Replaces the stored workspace before the page loads it. */
export async function seedWorkspace(server, workspace) {
  await bridge(server, "Load", [false]);
  await bridge(server, "Save", [
    {
      collections: [],
      folders: [],
      requests: [],
      environments: [],
      history: [],
      tabs: [],
      meta: { samplesSeeded: true, activeTabId: null, environmentId: "" },
      ...workspace,
    },
  ]);
}

/** The request part shared by a saved request and a history entry's snapshot. */
const blankRequest = () => ({
  method: "GET",
  url: "https://example.test/",
  params: [],
  headers: [],
  body: { mode: "none", content: "" },
  auth: { type: "none" },
});

export function savedRequest(id, fields) {
  return {
    id,
    name: id,
    ...blankRequest(),
    collectionId: "col_big",
    folderId: null,
    sortKey: "a",
    formatVersion: 1,
    ...fields,
  };
}

export function historyEntry(id, at, fields) {
  return {
    id,
    userId: "",
    workspaceId: "guest",
    status: 200,
    timeMs: 12,
    sizeBytes: 100,
    snapshot: blankRequest(),
    at,
    ...fields,
  };
}

/** Waits until the save queue has written the latest change: no Save in flight and none started for a while. */
export async function settle(page) {
  const state = saves.get(page);
  const quiet = 600; // longer than the queue's 250 ms pause between calls
  const giveUp = Date.now() + 10_000;
  while (Date.now() < giveUp) {
    await page.waitForTimeout(100);
    if (state.pending === 0 && Date.now() - state.last >= quiet) return;
  }
  throw new Error("the save queue did not settle");
}

/** Runs `step` and gives the longest main-thread task (ms, 0 when none reached 50 ms) while it ran. */
export async function busiest(page, step) {
  await page.evaluate(() => {
    window.__tasks = [];
    window.__observer?.disconnect();
    window.__observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__tasks.push(entry.duration);
    });
    window.__observer.observe({ type: "longtask" });
  });
  await step();
  // Let the last frame and any follow-up work finish.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  return page.evaluate(() => Math.max(0, ...window.__tasks));
}

/**
 * A file on disk for the file chooser. The page reads a chosen file lazily, so
 * it must outlive the whole journey: `run` gets its path and the file goes after.
 */
export async function withFile(name, text, run) {
  const dir = mkdtempSync(join(tmpdir(), "zembra-import-"));
  const path = join(dir, name);
  writeFileSync(path, text);
  try {
    await run(path);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export async function openImport(page) {
  await page.getByRole("button", { name: "Import", exact: true }).click();
  return page.getByRole("dialog", { name: "Import" });
}
