// The page's side of a WebSocket flood, in Chromium against zembra-devserver
// and the Python peer: 100,000 messages as fast as the peer writes them,
// from Send to the count shown; then 30,000 at 10,000 a second. For each,
// the longest main-thread task (PerformanceObserver "longtask", which sees
// tasks over 50 ms) while they arrive. Figures, never pass/fail.
import { chromium } from "../../web/node_modules/playwright-core/index.mjs";
import { findChromium, startDevServer } from "../../web/tests/e2e/harness.mjs";
import { startSocketPeer } from "../../web/tests/e2e/socketPeer.mjs";

const server = await startDevServer();
const peer = await startSocketPeer();
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: process.getuid?.() === 0 ? ["--no-sandbox"] : [],
});
try {
  const context = await browser.newContext({ viewport: { width: 1360, height: 860 } });
  await context.addInitScript(() => {
    localStorage.setItem("zembra-welcomed", "1");
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: "longtask", buffered: true });
  });
  const page = await context.newPage();
  await page.goto(server.pageUrl);
  await page.getByRole("navigation", { name: "Modes" }).waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "New", exact: true }).first().click();
  await page.getByRole("dialog", { name: "Create new" }).getByRole("button", { name: "WebSocket" }).click();
  await page.getByRole("textbox", { name: "URL" }).fill(peer.url);
  await page.getByRole("button", { name: "Connect" }).click();
  await page.locator('[data-testid="socket-status"][data-phase="open"]').waitFor();

  async function run(label, command, expected) {
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    const before = Number.parseInt(await page.getByTestId("socket-count").innerText(), 10);
    await page.evaluate(() => {
      window.__longTasks = [];
    });
    await page.getByRole("textbox", { name: "Message", exact: true }).fill(command);
    const started = Date.now();
    await page.getByRole("button", { name: "Send", exact: true }).click();
    const wanted = `${before + 1 + expected} messages`;
    await page.getByTestId("socket-count").filter({ hasText: wanted }).waitFor({ timeout: 60_000 });
    const ms = Date.now() - started;
    const tasks = await page.evaluate(() => window.__longTasks);
    const longest = tasks.length ? Math.max(...tasks).toFixed(0) : "none over 50";
    console.log(`${label}: ${ms} ms to the count shown; tasks over 50 ms: ${tasks.length}, longest ${longest} ms`);
  }

  // The first flood makes the peer build its frames; the second is the figure.
  await run("100,000 as fast as they come (warm-up)", "!flood 100000", 100_000);
  await run("100,000 as fast as they come", "!flood 100000", 100_000);
  await run("30,000 at 10,000 a second", "!stream 30000 10000", 30_000);
} finally {
  await browser.close();
  await peer.stop();
  await server.stop();
}
