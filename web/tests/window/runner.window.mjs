// The collection runner in the real window: the test API's collection with
// scripts, run from the collection's menu, gives the results and the JUnit of
// `zembra run` on the built executable (the report saved through the GTK save
// panel, both valid by xmllint); bad input over the window's bridge is
// refused in words and the window goes on.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startTestApi, testApiCollection, timeless, validJunit, zembraRun } from "../run/testApi.mjs";
import { test, waitFor } from "./harness.mjs";
import { post } from "./relay.mjs";
import { get, gone, press, until, waitForWorkbench } from "./ui.mjs";

/** Types a path into the open GTK save panel and accepts it. */
function answerSavePanel(path) {
  const [panel] = execFileSync("xdotool", ["search", "--name", "^Save$"], { encoding: "utf8" }).trim().split("\n");
  execFileSync("xdotool", ["windowfocus", "--sync", panel]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+a"]);
  execFileSync("xdotool", ["type", "--delay", "5", path]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "Return"]);
}

function savePanelOpen() {
  try {
    return execFileSync("xdotool", ["search", "--name", "^Save$"], { encoding: "utf8" }).trim() !== "";
  } catch {
    return false;
  }
}

test("journey: the runner in the window gives zembra run's results and JUnit, and refuses bad input", async ({
  session,
}) => {
  const dir = mkdtempSync(join(tmpdir(), "zembra-window-runner-"));
  const api = await startTestApi();
  try {
    await waitForWorkbench(session);
    const collection = JSON.stringify(testApiCollection(api.base));
    const collectionPath = join(dir, "test-api.json");
    writeFileSync(collectionPath, collection);

    await press(session, "button", "Import");
    const importing = await get(session, "dialog", "Import");
    await session.execute(
      `const field = arguments[0].querySelector("textarea");
       const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
       set.call(field, arguments[1]);
       field.dispatchEvent(new Event("input", { bubbles: true }));`,
      [importing, collection],
    );
    await until(
      session,
      `return arguments[0].textContent.includes("in Test API") &&
         [...arguments[0].querySelectorAll("button")].some((b) => b.textContent === "Import" && !b.disabled);`,
      [importing],
      10_000,
      "the import's preview",
    );
    await press(session, "button", "Import", { within: importing });
    await press(session, "button", "Done", { within: await get(session, "dialog", "Import") });
    await gone(session, "dialog", "Import");

    await press(session, "[data-testid=collections-tree] button", "Actions for Test API");
    await press(session, "menuitem", "Run…");
    const runner = await get(session, "[data-testid=runner]");
    await press(session, "button", "Run them", { within: runner });
    await press(session, "button", "Run", { within: runner });
    await get(session, "[data-testid=run-summary]", null, {}, 20_000);
    const rows = await session.execute(
      `return [...document.querySelectorAll("[data-testid=run-result]")].map((row) => row.dataset.failed);`,
    );
    assert.deepEqual(rows, ["false", "false", "false", "true", "false"], "only the health check failed");

    await press(session, "button", "Export JUnit", { within: runner });
    await waitFor(savePanelOpen, 10_000, "the save panel");
    const saved = join(dir, "window.xml");
    answerSavePanel(saved);
    await waitFor(() => existsSync(saved), 10_000, "the JUnit file");
    await until(session, `return document.body.textContent.includes("Saved Test-API.xml");`, [], 5_000, "saved");
    const windowJunit = readFileSync(saved, "utf8");
    const cli = await zembraRun(dir, collectionPath);
    assert.equal(cli.status, 1, `zembra run fails for the failed check: ${cli.stderr}`);
    assert.equal(timeless(windowJunit), timeless(cli.junit), "the same JUnit as zembra run");
    for (const [name, text] of [
      ["window-check.xml", windowJunit],
      ["cli-check.xml", cli.junit],
    ]) {
      const verdict = validJunit(dir, name, text);
      assert.ok(verdict.ok, `${name} is valid JUnit: ${verdict.output}`);
    }

    // Bad input over the window's bridge: an answer in words, and the window still answers.
    const badCsv = join(dir, "bad.csv");
    writeFileSync(badCsv, 'user\n"ada\n');
    const notArray = join(dir, "object.json");
    writeFileSync(notArray, '{"user":"ada"}');
    const workspace = await session.execute(
      `return JSON.parse(JSON.stringify({ collections: [{ id: "c1", workspaceId: "guest", name: "C", variables: [] }],
         folders: [], requests: [], environments: [], history: [], globals: [], tabs: [], meta: null }));`,
    );
    const asked = (fields) => ({
      runId: `bad-${Math.random()}`,
      workspace,
      collection: "c1",
      folder: null,
      environment: null,
      requests: null,
      iterations: null,
      dataFile: null,
      delayMs: 0,
      bail: false,
      keepChanges: false,
      ...fields,
    });
    const cases = [
      [{ collection: "col_unknown" }, "No collection named “col_unknown” in the workspace."],
      [{ dataFile: badCsv }, "Line 2 of the data file"],
      [{ dataFile: notArray }, "array"],
    ];
    for (const [fields, words] of cases) {
      const reply = await post(session, {
        id: `bad-${words}`,
        method: "main.App.RunCollection",
        args: [asked(fields)],
      });
      assert.ok(reply?.error?.message?.includes(words), `${JSON.stringify(fields)}: ${JSON.stringify(reply)}`);
    }
    const still = await post(session, { id: "still", method: "main.App.StopRun", args: ["none"] });
    assert.deepEqual(still, { result: false }, "the window goes on answering");
  } finally {
    await api.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
