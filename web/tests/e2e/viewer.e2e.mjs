// Response viewer journeys against the real core: saving the body through the
// save panel stand-in, a 10 MB body in Raw, Format in the worker, search, and
// screenshots of the main states in light and dark.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, startDevServer, test } from "./harness.mjs";
import {
  currentHitInView,
  drawnLines,
  jsonOfSize,
  openWorkbench,
  sendButton,
  sendTo,
  urlField,
  withTestServer,
} from "./viewerSupport.mjs";

const screenshots = join(dirname(fileURLToPath(import.meta.url)), "screenshots");

test("viewer: Download saves the body under the proposed name through SaveFile", async ({ page }) => {
  const saveDir = mkdtempSync(join(tmpdir(), "zembra-save-"));
  const server = await startDevServer({ args: ["--save-dir", saveDir] });
  try {
    await withTestServer(async (local) => {
      await openWorkbench(page, server);
      await sendTo(page, `${local.base}/json?bytes=2000`);
      await page.getByRole("button", { name: "Download the body" }).click();
      const saved = join(saveDir, "response.json");
      await page.waitForFunction(() => true);
      for (let i = 0; i < 50 && !existsSync(saved); i += 1) await new Promise((r) => setTimeout(r, 100));
      expect(readFileSync(saved, "utf8") === jsonOfSize(2000), "the saved file holds the body");
      expect((await page.getByText("The file could not be saved.").count()) === 0, "no failure notice");
    });
  } finally {
    await server.stop();
    rmSync(saveDir, { recursive: true, force: true });
  }
});

test("viewer: without a save folder the panel counts as cancelled and nothing is shown", async ({ page, server }) => {
  await withTestServer(async (local) => {
    await openWorkbench(page, server);
    await sendTo(page, `${local.base}/echo`);
    await page.getByRole("button", { name: "Download the body" }).click();
    await page.waitForTimeout(300);
    expect((await page.locator("[data-sonner-toast]").count()) === 0, "no notice for a cancelled save");
  });
});

test("viewer: a 10 MB JSON body opens in Raw, Format pretty-prints it in the worker, search finds and jumps", async ({
  page,
  server,
  errors,
}) => {
  await withTestServer(async (local) => {
    await openWorkbench(page, server);
    await sendTo(page, `${local.base}/json?bytes=${10 * 1024 * 1024}`);
    await page.getByRole("tab", { name: "Raw", selected: true }).waitFor();
    // The raw lines of a large body are split in the worker.
    await page.waitForFunction(() => document.querySelector("[data-testid=line-view] [data-row='0']") !== null);
    const raw = await drawnLines(page);
    expect(raw.length === 1 && raw[0]?.startsWith('{"run":0,"items":[{"id":0,'), `raw lines ${raw.length}`);

    // The one 10 MB line scrolls sideways to a hit at its very end, and wraps on request with the hit still shown.
    await page.getByRole("button", { name: "Search the body" }).click();
    await page.getByPlaceholder("Search").fill("}]}");
    await page.getByTestId("search-counter").filter({ hasText: "1 of 1" }).waitFor();
    await page.locator("mark[data-current]").waitFor();
    expect(await currentHitInView(page), "the hit at the end of the line is in view");
    await page.getByRole("button", { name: "Wrap lines" }).click();
    await page.getByRole("button", { name: "Wrap lines", pressed: true }).waitFor();
    await page.getByPlaceholder("Search").press("Enter");
    await page.waitForFunction(() => document.querySelector("[data-testid=line-view][data-wrap]") !== null);
    await page.locator("mark[data-current]").waitFor();
    expect(await currentHitInView(page), "wrapped, the hit is in view");
    expect((await drawnLines(page)).length > 10, "the line is drawn as many wrapped rows");
    await page.getByRole("button", { name: "Close search" }).click();

    await page.getByRole("tab", { name: "Pretty" }).click();
    await page.getByTestId("body-loading").waitFor();
    await page.getByRole("tab", { name: "Raw" }).click();
    await page.getByRole("button", { name: "Format" }).click();
    await page.getByRole("tab", { name: "Pretty", selected: true }).waitFor();
    await page.waitForFunction(() => document.querySelector("[data-testid=line-view] [data-row='2']") !== null);
    const pretty = await drawnLines(page);
    expect(
      pretty[0] === "{" && pretty[1] === '  "run": 0,' && pretty[2] === '  "items": [',
      `pretty ${pretty.slice(0, 3)}`,
    );

    await page.getByRole("button", { name: "Search the body" }).click();
    await page.getByPlaceholder("Search").fill('"item 99999"');
    await page.getByTestId("search-counter").filter({ hasText: "1 of 1" }).waitFor();
    const current = page.locator("mark[data-current]");
    await current.waitFor();
    expect((await current.textContent()) === '"item 99999"', "the hit is highlighted");
    // The hit's line sits in the middle of the view.
    const box = await current.boundingBox();
    const view = await page.getByTestId("line-view").boundingBox();
    const middle = (view?.y ?? 0) + (view?.height ?? 0) / 2;
    expect(box && Math.abs(box.y + box.height / 2 - middle) < 30, `hit at ${box?.y}, middle ${middle}`);

    await page.getByPlaceholder("Search").fill("item 1");
    await page.getByTestId("search-counter").filter({ hasText: "1 of 5000" }).waitFor();
    await page.getByPlaceholder("Search").press("Shift+Enter");
    await page.getByTestId("search-counter").filter({ hasText: "5000 of 5000" }).waitFor();
  });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("viewer: HTML previews in a sandbox that runs no script, images preview from data addresses", async ({
  page,
  server,
  errors,
}) => {
  await withTestServer(async (local) => {
    await openWorkbench(page, server);
    await sendTo(page, `${local.base}/page`);
    await page.getByRole("tab", { name: "Preview" }).click();
    const frame = page.frameLocator('iframe[title="Response preview"]');
    const heading = frame.getByRole("heading", { name: "Preview works" });
    await heading.waitFor();
    // Inline styles apply; the script does not run.
    expect((await heading.evaluate((h) => getComputedStyle(h).color)) === "rgb(1, 2, 3)", "inline style applied");
    expect((await frame.locator("body").getAttribute("data-ran")) === null, "the page's script ran");

    // An image opens on Preview by itself.
    await sendTo(page, `${local.base}/dot.png`);
    await page.getByRole("tab", { name: "Preview", selected: true }).waitFor();
    const image = page.getByRole("img", { name: "Response preview" });
    await page.waitForFunction(() => document.querySelector('img[alt="Response preview"]')?.naturalWidth === 1);
    expect((await image.getAttribute("src"))?.startsWith("data:image/png;base64,"), "a data address");
  });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("viewer: screenshots of the main states, light and dark", async ({ page, server }) => {
  mkdirSync(screenshots, { recursive: true });
  await withTestServer(async (local) => {
    for (const scheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme: scheme });
      await openWorkbench(page, server);
      await page.screenshot({ path: join(screenshots, `viewer-${scheme}-empty.png`) });
      await urlField(page).fill(`${local.base}/json?bytes=3000`);
      await sendButton(page).click();
      await page.getByTestId("response-status").waitFor();
      await page.waitForFunction(() => document.querySelector("[data-testid=line-view] [data-row='3']") !== null);
      await page.getByRole("button", { name: "Search the body" }).click();
      await page.getByPlaceholder("Search").fill("item 4");
      await page.screenshot({ path: join(screenshots, `viewer-${scheme}-pretty-search.png`) });
      await page.getByRole("tab", { name: "Timing" }).click();
      await page.locator("[data-slot=timing-bar]").first().waitFor();
      await page.screenshot({ path: join(screenshots, `viewer-${scheme}-waterfall.png`) });
      await page.getByRole("tab", { name: "Pretty" }).click();
      await page.getByRole("button", { name: /^Timing details/ }).click();
      await page.getByRole("dialog").getByText("Timing").waitFor();
      await page.screenshot({ path: join(screenshots, `viewer-${scheme}-timing.png`) });
      await page.keyboard.press("Escape");
      await urlField(page).fill("http://127.0.0.1:9/");
      await sendButton(page).click();
      await page.getByTestId("response-error").waitFor();
      await page.screenshot({ path: join(screenshots, `viewer-${scheme}-error.png`) });
    }
  });
});
