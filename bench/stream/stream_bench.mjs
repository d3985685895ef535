// An event stream of 10,000 events a second for 5 s, shown as it arrives in
// headless Chromium through zembra-devserver (the real core and engine): the
// longest main-thread task (PerformanceObserver "longtask", tasks over 50 ms;
// 0 = none), the number of long tasks and the longest gap between frames while
// it streams, then the longest task once the whole answer (50,000 events and
// the raw stream) has come. Medians of 3, after a first stream told apart.
import { chromium } from "../../web/node_modules/playwright-core/index.mjs";
import { findChromium, startDevServer } from "../../web/tests/e2e/harness.mjs";
import { startStreamServer } from "../../web/tests/e2e/streamServer.mjs";
import { openWorkbench, urlField } from "../../web/tests/e2e/viewerSupport.mjs";

const RUNS = 3;
const PER_SECOND = 10_000;
const SECONDS = 5;
const TOTAL = PER_SECOND * SECONDS;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Sends and watches: long tasks until the live count reaches the total, then until the answer is shown. */
function watchStream(page, total) {
  return page.evaluate(async (expected) => {
    const tasks = [];
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push({ at: entry.startTime, duration: entry.duration });
    });
    observer.observe({ type: "longtask" });
    const count = () => document.querySelector("[data-testid=event-count]")?.textContent ?? "";
    const whole = `${expected.toLocaleString("en")} events`;
    const start = performance.now();
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Send").click();
    let liveEnd = 0;
    let maxGap = 0;
    let lastFrame = performance.now();
    await new Promise((resolve) => {
      const frame = () => {
        const now = performance.now();
        if (liveEnd === 0) maxGap = Math.max(maxGap, now - lastFrame);
        lastFrame = now;
        if (liveEnd === 0 && count() === whole) liveEnd = now;
        if (document.querySelector("[data-testid=response-status]") && count() === whole) resolve();
        else requestAnimationFrame(frame);
      };
      frame();
    });
    const end = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 100));
    for (const entry of observer.takeRecords()) tasks.push({ at: entry.startTime, duration: entry.duration });
    observer.disconnect();
    const during = tasks.filter((task) => task.at < liveEnd);
    const after = tasks.filter((task) => task.at >= liveEnd);
    const longest = (list) => Math.max(0, ...list.map((task) => task.duration));
    return {
      streamingMs: liveEnd - start,
      totalMs: end - start,
      longestDuring: longest(during),
      longDuring: during.length,
      maxFrameGap: maxGap,
      longestAfter: longest(after),
      during: during.map((task) => `${(task.at - start).toFixed(0)}:${task.duration.toFixed(0)}`).join(" "),
    };
  }, total);
}

const server = await startDevServer();
const streams = await startStreamServer();
const browser = await chromium.launch({ executablePath: findChromium(), args: ["--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
  await page.addInitScript(() => localStorage.setItem("zembra-welcomed", "1"));
  await openWorkbench(page, server);
  // The first stream after start also pays for the first drawing of the viewer's code; it is told apart.
  await urlField(page).fill(`${streams.base}/rate?perSecond=${PER_SECOND}&seconds=1`);
  const first = await watchStream(page, PER_SECOND);
  console.log(`first stream after start (1 s): longest task ${first.longestDuring.toFixed(0)} ms, long tasks ${first.longDuring}`);
  await urlField(page).fill(`${streams.base}/rate?perSecond=${PER_SECOND}&seconds=${SECONDS}`);
  const runs = [];
  for (let run = 0; run < RUNS; run += 1) runs.push(await watchStream(page, TOTAL));
  const figure = (key) => median(runs.map((r) => r[key])).toFixed(0);
  console.log(`${PER_SECOND} events/s for ${SECONDS} s (${RUNS} runs, medians; worst in brackets)`);
  if (process.env.STREAM_BENCH_TASKS) for (const r of runs) console.log(`  long tasks (at:ms) ${r.during}`);
  console.log(`  all ${TOTAL} shown live     ${figure("streamingMs")} ms`);
  console.log(
    `  longest task while live    ${figure("longestDuring")} ms (${Math.max(...runs.map((r) => r.longestDuring)).toFixed(0)}), long tasks ${figure("longDuring")}`,
  );
  console.log(`  longest frame gap live     ${figure("maxFrameGap")} ms`);
  console.log(`  whole answer shown         ${figure("totalMs")} ms, longest task after the live part ${figure("longestAfter")} ms`);
} finally {
  await browser.close();
  await streams.stop();
  await server.stop();
}
