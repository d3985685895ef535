// The collection runner in the window, through the page, the dev server's
// real core and its script helper, against the loopback test API: a
// data-driven run of the collection with scripts gives the results, the
// JUnit (valid by xmllint) and the pass/fail of `zembra run` on the built
// executable for the same file and data; the table filters to failures and
// opens a result; the run is kept across a reload; Stop ends a run; a data
// file that is not one is refused in words.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startTestApi, testApiCollection, timeless, timelessJson, validJunit, zembraRun } from "../run/testApi.mjs";
import { expect, startDevServer, test } from "./harness.mjs";
import { openApp, openImport } from "./sidebarSupport.mjs";

const DATA = 'user\nada\n"grace, hopper"\n';

async function importText(page, text) {
  const dialog = await openImport(page);
  await dialog.getByRole("textbox", { name: "Paste" }).fill(text);
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
}

async function openRunner(page, row) {
  await page
    .getByTestId("collections-tree")
    .getByRole("button", { name: `Actions for ${row}` })
    .click();
  await page.getByRole("menuitem", { name: "Run…" }).click();
  return page.getByTestId("runner");
}

test("runner: a data-driven run in the window matches zembra run, filters, opens, is kept and exports", async ({
  page,
}) => {
  const dir = mkdtempSync(join(tmpdir(), "zembra-runner-"));
  const openDir = join(dir, "open");
  const saveDir = join(dir, "saved");
  mkdirSync(openDir);
  mkdirSync(saveDir);
  const api = await startTestApi();
  const core = await startDevServer({ args: ["--open-dir", openDir, "--save-dir", saveDir] });
  try {
    const collection = JSON.stringify(testApiCollection(api.base));
    const collectionPath = join(dir, "test-api.json");
    writeFileSync(collectionPath, collection);
    writeFileSync(join(openDir, "users.csv"), DATA);

    await openApp(page, core);
    await importText(page, collection);
    let runner = await openRunner(page, "Test API");
    const checklist = runner.getByRole("list", { name: "Requests to run" });
    expect((await checklist.getByTestId("run-checklist-row").count()) === 5, "the checklist holds the five requests");
    await runner.getByRole("button", { name: "Run them" }).click();
    await runner.getByRole("button", { name: "Choose data file" }).click();
    await runner.getByTestId("run-data-file").getByText("users.csv").waitFor();
    await runner.getByRole("button", { name: "Run", exact: true }).click();
    await runner.getByTestId("run-summary").waitFor({ timeout: 20_000 });

    const rows = runner.getByTestId("run-result");
    expect((await rows.count()) === 10, `five requests twice, not ${await rows.count()}`);
    expect((await runner.getByTestId("run-count").textContent()).trim() === "10 of 10", "the bar reached the end");
    expect((await runner.getByTestId("summary-failed").textContent()) === "2", "the health check failed twice");
    await runner.getByRole("checkbox", { name: "Failures only" }).click();
    expect((await rows.count()) === 2, "the filter shows the two failures");
    expect((await rows.first().textContent()).includes("Health check"), "the failures are the health check");

    // One result opens as the viewer shows a send: the request, the body, the failed test.
    await rows.first().click();
    const detail = runner.getByTestId("run-result-detail");
    await detail.getByText("{{base}}/check").waitFor();
    await detail.getByText("healthy").first().waitFor();
    await detail.getByRole("button", { name: "← Results" }).click();

    // Exported through the save panel, the reports are the command line's for the same file and data.
    await runner.getByRole("button", { name: "Export JUnit" }).click();
    await page.getByText("Saved Test-API.xml").waitFor();
    await runner.getByRole("button", { name: "Export JSON" }).click();
    await page.getByText("Saved Test-API.json").waitFor();
    const windowJunit = readFileSync(join(saveDir, "Test-API.xml"), "utf8");
    const windowJson = readFileSync(join(saveDir, "Test-API.json"), "utf8");
    const cli = await zembraRun(dir, collectionPath, join(openDir, "users.csv"));
    expect(cli.status === 1, `zembra run fails for the failed check too: ${cli.status} ${cli.stderr}`);
    expect(timeless(windowJunit) === timeless(cli.junit), `the same JUnit:\n${windowJunit}\n---\n${cli.junit}`);
    expect(timelessJson(windowJson) === timelessJson(cli.json), `the same JSON:\n${windowJson}\n---\n${cli.json}`);
    for (const [name, text] of [
      ["window.xml", windowJunit],
      ["cli.xml", cli.junit],
    ]) {
      const verdict = validJunit(dir, name, text);
      expect(verdict.ok, `${name} is valid JUnit: ${verdict.output}`);
    }

    // Kept in the store: after a reload the run reopens from the collection's runner.
    await page.keyboard.press("Escape");
    await page.waitForTimeout(1500);
    await page.reload();
    await page.getByRole("navigation", { name: "Modes" }).waitFor({ timeout: 15_000 });
    runner = await openRunner(page, "Test API");
    const previous = runner.getByRole("region", { name: "Previous runs" });
    await previous.getByText("10 requests, 2 failed", { exact: false }).click();
    expect((await runner.getByTestId("run-result").count()) === 10, "the kept run shows its ten results");

    // Stop: a run with a delay ends where it was, and says so.
    await runner.getByRole("button", { name: "New run" }).click();
    await runner.getByLabel("Delay between requests (ms)").fill("300");
    await runner.getByRole("button", { name: "Run", exact: true }).click();
    await runner.getByRole("button", { name: "Stop" }).click();
    await runner.getByTestId("run-state").getByText("Stopped", { exact: true }).waitFor();
    expect((await runner.getByTestId("run-result").count()) < 5, "the stopped run did not go to the end");

    // A data file that is not one is refused in the runner's words.
    await runner.getByRole("button", { name: "New run" }).click();
    writeFileSync(join(openDir, "users.csv"), '{"user":"ada"}');
    await runner.getByRole("button", { name: "Choose data file" }).click();
    await runner.getByRole("button", { name: "Run", exact: true }).click();
    const error = await runner.getByTestId("run-error").textContent();
    expect(/array/i.test(error), `a JSON data file must be an array: ${error}`);
  } finally {
    await core.stop?.();
    await api.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
