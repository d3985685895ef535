// A user's journeys through the real window with the desktop's keychain: the
// app finds its folder under HOME and keeps secrets in the Secret Service (a
// gnome-keyring-daemon of the test's own), as an installed copy does.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { isRunning, startAnotherCopy, test, waitFor } from "./harness.mjs";
import { fill, get, gone, press, tabTitles, until, waitForWorkbench } from "./ui.mjs";

const KEYCHAIN = { keychain: true };
const TOKEN = "tok-7f3a9c1e5b2d4806-journey";

/** A loopback server that answers JSON and remembers what it was asked. */
async function startTarget() {
  const seen = [];
  const server = createServer((request, response) => {
    seen.push({ method: request.method, url: request.url, authorization: request.headers.authorization ?? null });
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ path: request.url }));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    seen,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

/** Waits until the status bar says the workspace is written and the save queue has had time to go quiet. */
async function settle(session) {
  await until(session, `return document.body.textContent.includes("Saved on this computer");`, [], 10_000, "saved");
  await new Promise((resolve) => setTimeout(resolve, 800));
  await until(session, `return document.body.textContent.includes("Saved on this computer");`, [], 10_000, "saved");
}

async function openTab(session, title) {
  // A tab named by method and path shows the path beside its method badge.
  const shown = title.replace(/^[A-Z]+ (?=\/)/, "");
  await press(session, "[data-testid=frame-tab] button:first-child", null, { text: shown });
  await until(session, `return document.title === arguments[0] + " · Zembra";`, [title], 5_000, `the ${title} tab`);
}

async function sendAndWait(session, status = "200") {
  await press(session, "button", "Send");
  await until(
    session,
    `return document.querySelector("[data-testid=response-status]")?.textContent.includes(arguments[0]);`,
    [status],
    15_000,
    `status ${status}`,
  );
}

/** The variable row of `key` in the environment editor. */
function variableRow(session, key) {
  return until(
    session,
    `return [...document.querySelectorAll("[data-slot=environment-editor] [data-slot=variable-row]")]
       .find((row) => row.querySelector('[aria-label="Enable ' + arguments[0] + '"]')) ?? null;`,
    [key],
    5_000,
    `the ${key} row`,
  );
}

async function chooseEnvironment(session, name) {
  await press(session, "combobox", "Environment");
  await press(session, "option", new RegExp(name));
  await get(session, "combobox", "Environment", { text: name });
}

async function closeWindow(session, app) {
  await session.close();
  await waitFor(() => !isRunning(app.pid), 10_000, "the app to end after its window closed");
}

test(
  "journey: first start seeds the sample, sends it to a local server, saves a request with a bearer token and a test, and a restart brings it all back with the token only in the keychain",
  async ({ session, app, dataDir, reopen }) => {
    const target = await startTarget();
    let second;
    try {
      // First start: the sample workspace, with "List users" open.
      await waitForWorkbench(session);
      assert.deepEqual(await tabTitles(session), ["List users"], "tabs on a first start");
      assert.equal(await session.title(), "List users · Zembra");
      for (const name of ["Getting started", "List users", "Create a post", "Get a post"]) {
        await get(session, "[data-testid=collections-tree] button", `Actions for ${name}`);
      }

      // Point the sample environment's baseUrl at the local server and send "List users".
      await press(session, "button", "Environments");
      const baseUrl = await variableRow(session, "baseUrl");
      await fill(session, await get(session, "textbox", "Value", { within: baseUrl }), target.base);
      await press(session, "button", "Collections");
      await openTab(session, "List users");
      await sendAndWait(session);
      assert.deepEqual(target.seen.at(-1), { method: "GET", url: "/users", authorization: null }, "List users sent");

      // A collection of our own, and a request in it with a bearer token.
      await press(session, "button", "New");
      await press(session, "button", "Collection", { within: await get(session, "dialog", "Create new") });
      const named = await get(session, "dialog", "New collection");
      await fill(session, await get(session, "textbox", "Name", { within: named }), "Journeys");
      await press(session, "button", "Create", { within: named });
      await gone(session, "dialog", "New collection");
      await get(session, "[data-testid=collections-tree] button", "Journeys");

      await press(session, "button", "New");
      await press(session, "button", "Request", { within: await get(session, "dialog", "Create new") });
      await until(session, `return document.querySelector("#request-url")?.value === "";`, [], 5_000, "a new tab");
      await fill(session, await get(session, "textbox", "URL"), "{{baseUrl}}/me");
      await press(session, "tab", "Auth");
      await press(session, "combobox", "Auth type");
      await press(session, "option", "Bearer");
      await fill(session, await get(session, "textbox", "Token"), TOKEN);
      await sendAndWait(session);
      assert.deepEqual(
        target.seen.at(-1),
        { method: "GET", url: "/me", authorization: `Bearer ${TOKEN}` },
        "the bearer token is sent",
      );

      // A post-response test of the user's own runs in the script helper and shows in the Tests tab.
      await press(session, "tab", /^Scripts/);
      await press(session, "[role=radio]", "Post-response");
      const script = await get(session, "textbox", /^Post-response script of/);
      await fill(session, script, 'pm.test("answers with JSON", () => pm.response.to.have.status(200));');
      await sendAndWait(session);
      await press(session, "tab", /^Tests/);
      await get(session, "[data-slot=tests-view] [data-status=passed]", null, { text: "answers with JSON" });
      // The first save asks for a name and a place: the name starts from the method and path.
      await press(session, "button", "Save");
      const saving = await get(session, "dialog", "Save request");
      await press(session, "button", "Save", { within: saving });
      await gone(session, "dialog", "Save request");
      await get(session, "[data-testid=collections-tree] button", "Actions for GET /me");

      // Another environment, chosen from the title bar, is the one selected when the window closes.
      await press(session, "button", "Environments");
      await press(session, "button", "New");
      const environment = await get(session, "dialog", "New environment");
      await fill(session, await get(session, "textbox", "Name", { within: environment }), "Staging");
      await press(session, "button", "Create", { within: environment });
      await chooseEnvironment(session, "Staging");
      await press(session, "button", "Collections");
      await settle(session);
      const tabsBefore = await tabTitles(session);
      assert.equal(tabsBefore.length, 2, `two tabs: ${tabsBefore}`);

      await closeWindow(session, app);

      // Nothing in the database files holds the token in clear.
      const db = join(dataDir, "workspace.db");
      assert.ok(existsSync(db), `the workspace is kept under the home's configuration: ${db}`);
      for (const file of [db, `${db}-wal`]) {
        if (!existsSync(file)) continue;
        assert.equal(readFileSync(file).includes(TOKEN), false, `${file} holds the token in clear`);
      }
      assert.equal(existsSync(join(dataDir, "development.secrets-key")), false, "no folder ring in use");

      // Start again: tabs, environment, collections and history are back; the token still works.
      second = await reopen();
      await waitForWorkbench(second.session);
      assert.deepEqual(await tabTitles(second.session), tabsBefore, "tabs after a restart");
      await get(second.session, "combobox", "Environment", { text: "Staging" });
      await get(second.session, "[data-testid=collections-tree] button", "Actions for GET /me");
      await press(second.session, "button", "History");
      const history = await get(second.session, "[data-testid=history-list]");
      await get(second.session, "*", null, { within: history, text: "/users" });
      await get(second.session, "*", null, { within: history, text: "/me" });
      await press(second.session, "button", "Collections");
      await chooseEnvironment(second.session, "Getting started");
      await openTab(second.session, tabsBefore[1]);
      await sendAndWait(second.session);
      assert.deepEqual(
        target.seen.at(-1),
        { method: "GET", url: "/me", authorization: `Bearer ${TOKEN}` },
        "the token from the keychain after a restart",
      );
    } finally {
      await second?.session.close().catch(() => undefined);
      await target.close();
    }
  },
  KEYCHAIN,
);

/** This app's top-level X windows and other programs', top-most first, as {id, title, app}. */
function stacking() {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  return tree
    .split("\n")
    .map((line) => /^\s+(0x[0-9a-f]+) "([^"]*)": \("([^"]*)" "[^"]*"\)\s+(\d+)x(\d+)/.exec(line))
    .filter(Boolean)
    .filter(([, , , , width, height]) => Number(width) > 50 && Number(height) > 40)
    .map(([, id, title, name]) => ({ id, title, app: name }));
}

function zembraWindow() {
  const window = stacking().find((w) => w.app.startsWith("com.zembra.desktop"));
  assert.ok(window, `no Zembra window among ${JSON.stringify(stacking())}`);
  return window.id;
}

test(
  "journey: a second start while the app runs brings its window to the front and exits 0",
  async ({ session, app, build, env }) => {
    await waitForWorkbench(session);
    // Another program's window on top of ours.
    const other = spawn("xmessage", ["-name", "zembra-journey-cover", "-geometry", "800x600+0+0", "covering"], {
      stdio: "ignore",
    });
    try {
      await waitFor(() => stacking()[0]?.app === "zembra-journey-cover", 5_000, "the other window on top");
      assert.deepEqual(await startAnotherCopy(build, env), { code: 0, signal: null }, "the second copy's exit");
      await waitFor(() => stacking()[0]?.app.startsWith("com.zembra.desktop"), 5_000, "our window on top");
      assert.equal(stacking().filter((w) => w.app.startsWith("com.zembra.desktop")).length, 1, "one Zembra window");
      assert.ok(isRunning(app.pid), "the first copy keeps running");
      await get(session, "textbox", "URL");
    } finally {
      other.kill();
    }
  },
  KEYCHAIN,
);

/** Presses keys on the X display as a keyboard would, so GTK's accelerators see them. */
function keys(window, ...combos) {
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  for (const combo of combos) execFileSync("xdotool", ["key", "--clearmodifiers", combo]);
}

test(
  "journey: Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the page in, out and back; 150 % keeps the wide layout; a right click shows our menu",
  async ({ session }) => {
    await waitForWorkbench(session);
    const window = zembraWindow();
    const width = () => session.execute("return window.innerWidth;");
    const full = await width();
    // The page's width in CSS pixels shrinks as it is drawn larger.
    const zoomed = async (level) =>
      waitFor(async () => Math.abs((await width()) - full / level) <= 2, 5_000, `zoom ${level}`);
    keys(window, "ctrl+plus");
    await zoomed(1.1);
    keys(window, "ctrl+plus");
    await zoomed(1.25);
    keys(window, "ctrl+minus", "ctrl+minus", "ctrl+minus");
    await zoomed(0.9);
    keys(window, "ctrl+0");
    await zoomed(1);
    keys(window, "ctrl+equal");
    await zoomed(1.1);
    keys(window, "ctrl+0");
    await zoomed(1);

    // At 150 % the desktop-sized window keeps its wide layout: 906 CSS pixels, but 1,360 at 100 %.
    keys(window, "ctrl+plus", "ctrl+plus", "ctrl+plus");
    await zoomed(1.5);
    await until(
      session,
      `return document.documentElement.getAttribute("data-zembra-zoom") === "1.5"
         && document.querySelector("[data-testid=frame-sidebar]") !== null
         && document.querySelector("[data-testid=request-bar]") !== null;`,
      [],
      5_000,
      "the wide layout at 150 %",
    );
    assert.ok((await width()) < 1024, "narrower than the wide layout's 1,024 CSS pixels");

    // A right click on a tree row opens our own menu, not WebKit's.
    const row = await get(session, "[data-slot=tree-row]", null, { text: "List users" });
    // Pressed with the X pointer, as a mouse would: the view's own menu handling sees it.
    const [x, y] = await session.execute(
      `const box = arguments[0].getBoundingClientRect();
       const zoom = Number(document.documentElement.getAttribute("data-zembra-zoom"));
       // The view fills the window below its menu bar; CSS pixels are drawn \`zoom\` times larger.
       const top = window.outerHeight - window.innerHeight * zoom;
       return [Math.round((box.left + box.width / 2) * zoom), Math.round(top + (box.top + box.height / 2) * zoom)];`,
      [row],
    );
    execFileSync("xdotool", ["mousemove", "--window", window, String(x), String(y), "click", "3"]);
    const menu = await get(session, "[data-slot=context-menu-content]");
    await get(session, "[role=menuitem]", "Rename", { within: menu });
    await get(session, "[role=menuitem]", "Move to…", { within: menu });
    keys(window, "Escape");
    await gone(session, "[data-slot=context-menu-content]");
    keys(window, "ctrl+0");
    await zoomed(1);
  },
  KEYCHAIN,
);
