// Browser figures for the request editor and response viewer, against
// zembra-devserver and a local test server: click Send → status visible for a
// 1 KiB body; Send → first lines and Format → pretty text for 10 MB and 50 MB
// bodies; and the longest main-thread task during each. Medians of 5.
import { chromium } from "../../web/node_modules/playwright-core/index.mjs";
import { findChromium, startDevServer } from "../../web/tests/e2e/harness.mjs";
import { jsonOfSize, openWorkbench, startTestServer, urlField } from "../../web/tests/e2e/viewerSupport.mjs";

const RUNS = 5;
const MB = 1024 * 1024;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Runs `act` in the page and times it until `done` holds, at the next frame; also the longest task meanwhile. */
async function measure(page, act, done) {
  return page.evaluate(
    async ([actSource, doneSource]) => {
      const act = new Function(actSource);
      const done = new Function(doneSource);
      let longest = 0;
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
      });
      observer.observe({ type: "longtask" });
      const start = performance.now();
      act();
      await new Promise((resolve) => {
        const check = () => (done() ? requestAnimationFrame(() => resolve()) : requestAnimationFrame(check));
        check();
      });
      const elapsed = performance.now() - start;
      // Long tasks are reported after they end; give the last one a moment.
      await new Promise((resolve) => setTimeout(resolve, 50));
      for (const entry of observer.takeRecords()) longest = Math.max(longest, entry.duration);
      observer.disconnect();
      return { elapsed, longest };
    },
    [act, done],
  );
}

const clickSend = `[...document.querySelectorAll("button")].find((b) => b.textContent === "Send").click();`;
const clickFormat = `[...document.querySelectorAll("button")].find((b) => b.textContent === "Format").click();`;
const rowText = (row) =>
  `return document.querySelector("[data-testid=line-view] [data-row='${row}']")?.lastElementChild?.textContent ?? "";`;

async function smallBody(page, local) {
  const status = [];
  for (let run = 1; run <= RUNS; run += 1) {
    // Each run answers with its own status, so the new badge tells itself from the last one
    // (204 and 205 carry no body and are left out).
    const code = [200, 201, 202, 203, 207][run - 1];
    await urlField(page).fill(`${local.base}/json?bytes=1024&run=${run}&status=${code}`);
    // The status reads "200 OK": the code, then its reason phrase.
    const shown = `return document.querySelector("[data-testid=response-status]")?.textContent?.startsWith("${code} ") === true;`;
    status.push(await measure(page, clickSend, shown));
    await page.waitForFunction(
      (mark) =>
        document.querySelector("[data-testid=line-view] [data-row='1']")?.lastElementChild
          ?.textContent === mark,
      `  "run": ${run},`,
    );
  }
  return status;
}

async function largeBody(page, local, bytes) {
  const sends = [];
  const formats = [];
  for (let run = 1; run <= RUNS; run += 1) {
    await urlField(page).fill(`${local.base}/json?bytes=${bytes}&run=${run}`);
    // The test server answers from its cache: the body is made here, before the clock starts.
    jsonOfSize(bytes, run);
    const first = `const line = (() => { ${rowText(0)} })(); return line.startsWith('{"run":${run},');`;
    sends.push(await measure(page, clickSend, first));
    const pretty = `const line = (() => { ${rowText(1)} })(); return line === '  "run": ${run},';`;
    formats.push(await measure(page, clickFormat, pretty));
  }
  return { sends, formats };
}

/** Types into the URL field with the current response on screen: time per keystroke to the next frame. */
async function typing(page) {
  await urlField(page).focus();
  return page.evaluate(async () => {
    const field = document.querySelector("#request-url");
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const results = [];
    for (let i = 0; i < 40; i += 1) {
      let longest = 0;
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
      });
      observer.observe({ type: "longtask" });
      const start = performance.now();
      // What a keystroke does to a controlled field: a new value and an input event.
      setValue.call(field, `${field.value}x`);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      results.push({ elapsed: performance.now() - start, longest });
      observer.disconnect();
    }
    return results;
  });
}

function report(label, results) {
  const elapsed = median(results.map((r) => r.elapsed));
  const longest = median(results.map((r) => r.longest));
  const worst = Math.max(...results.map((r) => r.longest));
  console.log(
    `${label.padEnd(34)} median ${elapsed.toFixed(0).padStart(5)} ms   longest task: median ${longest.toFixed(0)} ms, worst ${worst.toFixed(0)} ms`,
  );
}

const server = await startDevServer();
const local = await startTestServer();
const browser = await chromium.launch({ executablePath: findChromium(), args: ["--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
  // A returning user: no welcome screen.
  await page.addInitScript(() => localStorage.setItem("zembra-welcomed", "1"));
  await openWorkbench(page, server);
  report("1 KiB: Send → status", await smallBody(page, local));
  for (const size of [10 * MB, 50 * MB - 4096]) {
    const label = `${Math.round(size / MB)} MB`;
    const { sends, formats } = await largeBody(page, local, size);
    report(`${label}: Send → first lines`, sends);
    report(`${label}: Format → pretty text`, formats);
    report(`${label} shown: keystroke → frame`, await typing(page));
  }
} finally {
  await browser.close();
  await local.stop();
  await server.stop();
}
