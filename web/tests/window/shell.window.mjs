// The window shell end to end: the embedded page over zembra://, the bridge,
// the save panel, single instance and shutdown, in the real WebKitGTK window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { configuredWebUrl, isRunning, startAnotherCopy, test, waitFor } from "./harness.mjs";
import { PROBE, post } from "./relay.mjs";

/** Top-level X windows of this app (class: its application id), as {title, width, height}. */
function appWindows() {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  return tree
    .split("\n")
    .map((line) => /"([^"]*)": \("com\.zembra\.desktop[^"]*" "com\.zembra\.desktop[^"]*"\)\s+(\d+)x(\d+)/.exec(line))
    .filter(Boolean)
    .map(([, title, width, height]) => ({ title, width: Number(width), height: Number(height) }))
    .filter(({ width, height }) => width > 100 && height > 100);
}

/** The request editor is on screen and the bridge answers WebApp with the configured address. */
/** Waits for the workbench, passing the welcome screen that a first start shows once. */
async function waitForWorkbench(session) {
  await waitFor(
    () =>
      session.execute(
        `const pass = [...document.querySelectorAll("button")].find((b) => b.textContent === "Continue without an account");
         if (pass) pass.click();
         return document.querySelector("[data-testid=request-editor]") !== null;`,
      ),
    15_000,
    "the welcome screen or the workbench",
  );
  await session.waitForText("[data-testid=request-editor]", (text) => text.length > 0);
}

async function waitForApp(session, build) {
  await waitForWorkbench(session);
  assert.deepEqual(
    await post(session, { id: "ready", method: "main.App.WebApp", args: [] }),
    { result: configuredWebUrl(build) },
    "WebApp over the bridge",
  );
}

test("the page shows the workbench, the core answers over the bridge, and a screenshot is taken", async ({
  session,
  build,
}) => {
  await waitForApp(session, build);
  assert.deepEqual(await session.title(), "List users · Zembra", "page title");

  const shot = await session.screenshot();
  assert(shot.subarray(1, 4).toString() === "PNG", "the screenshot is a PNG");
  assert.deepEqual(shot.readUInt32BE(16), 1360, "screenshot width");
  const folder = join(tmpdir(), "zembra-window-screenshots");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "window.png"), shot);
  console.log(`     screenshot: ${join(folder, "window.png")}`);
});

test("the window is titled after the active tab, opens at 1360×860 and keeps at least 1024×600", async ({
  session,
}) => {
  await waitForWorkbench(session);
  await waitFor(async () => (await session.title()) === "List users · Zembra", 5_000, "the page title");
  await waitFor(() => appWindows()[0]?.title === "List users · Zembra", 5_000, "the window title");
  assert.deepEqual(appWindows(), [{ title: "List users · Zembra", width: 1360, height: 860 }], "the app's windows");
  const rect = await session.windowRect();
  assert.deepEqual([rect.width, rect.height], [1360, 860], "window size");
  await session.command("POST", "/window/rect", { width: 640, height: 480 });
  const shrunk = await session.windowRect();
  assert.deepEqual([shrunk.width, shrunk.height], [1024, 600], "window size after asking for 640×480");
});

test("every zembra:// response carries the content policy, 404 included, and the inline script runs", async ({
  session,
}) => {
  await waitForWorkbench(session);
  const answers = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const script = document.querySelector("script[type=module]").getAttribute("src");
     Promise.all(["/", script, "/no/such/file.js"].map((path) =>
       fetch(path).then((r) => ({ path, status: r.status, type: r.headers.get("content-type"),
         policy: r.headers.get("content-security-policy"), nosniff: r.headers.get("x-content-type-options") }))))
       .then(done, (e) => done(String(e)));`,
  );
  assert(Array.isArray(answers), `fetching failed: ${answers}`);
  const [index, script, missing] = answers;
  assert.deepEqual([index.status, index.type], [200, "text/html; charset=utf-8"], "index page");
  assert(script.path.startsWith("/assets/"), `module script path ${script.path}`);
  assert.deepEqual([script.status, script.type], [200, "text/javascript; charset=utf-8"], "module script");
  assert.deepEqual([missing.status, missing.type], [404, "text/plain; charset=utf-8"], "missing file");
  for (const answer of answers) {
    assert(
      /^default-src 'self'; script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='; /.test(answer.policy ?? ""),
      `${answer.path} policy: ${answer.policy}`,
    );
    assert.deepEqual(answer.nosniff, "nosniff", `${answer.path} X-Content-Type-Options`);
  }
  // The inline appearance script sets the colour scheme; it only runs when its hash is in the policy.
  assert.deepEqual(
    await session.execute("return document.documentElement.style.colorScheme;"),
    "light",
    "colour scheme",
  );
});

test("the bridge answers every message, failures included", async ({ session, build }) => {
  await waitForWorkbench(session);
  const cases = [
    [{ id: "a", method: "main.App.WebApp", args: [] }, { result: configuredWebUrl(build) }],
    [{ id: "b", method: "main.App.WebApp" }, { result: configuredWebUrl(build) }],
    [{ id: "c", method: "main.App.Nope", args: [] }, { error: { message: "unknown method main.App.Nope" } }],
    [{ id: "d", method: "App.WebApp", args: [] }, { error: { message: "unknown method App.WebApp" } }],
    [
      { id: 7, method: "main.App.WebApp", args: [] },
      { error: { message: "a call needs a text id and a text method" } },
    ],
    [{ id: "h", args: [] }, { error: { message: "a call needs a text id and a text method" } }],
    [{ cancel: "nothing-running" }, { result: false }],
    [{ cancel: 3 }, { error: { message: "a cancel needs a text id" } }],
  ];
  for (const [message, expected] of cases) {
    assert.deepEqual(await post(session, message), expected, `reply to ${JSON.stringify(message)}`);
  }
  // Wrong argument counts and types fail the call in words, without a result.
  for (const [id, method, args] of [
    ["e", "main.App.Save", []],
    ["f", "main.App.SaveFile", [1]],
    ["f2", "main.App.Load", ["yes"]],
  ]) {
    const reply = await post(session, { id, method, args });
    assert.ok(typeof reply?.error?.message === "string" && !("result" in reply), `${method}: ${JSON.stringify(reply)}`);
  }
  const badBase64 = await post(session, { id: "g", method: "main.App.SaveFile", args: ["a.txt", "not base64!"] });
  assert(typeof badBase64?.error?.message === "string", `bad base64: ${JSON.stringify(badBase64)}`);
  assert.equal(appWindows().length, 1, "no save panel for bad base64");
});

/** A loopback server that takes connections and never answers; counts them. */
async function silentServer() {
  const counts = { opened: 0 };
  const sockets = new Set();
  const server = createServer((socket) => {
    counts.opened += 1;
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => undefined);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    counts,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

test("a long call holds up no other, and cancelling it ends it at once", async ({ session, build }) => {
  await waitForWorkbench(session);
  const server = await silentServer();
  try {
    await session.execute(
      `${PROBE}
       window.slowReply = window.zembraProbe({ id: "slow", method: "main.App.Send",
         args: [{ method: "GET", url: arguments[0], headers: [], body: null, hasSecrets: false }] });`,
      [server.url],
    );
    await waitFor(() => server.counts.opened === 1, 5_000, "the send to reach the server");
    assert.deepEqual(await post(session, { id: "quick", method: "main.App.WebApp", args: [] }), {
      result: configuredWebUrl(build),
    });
    const ended = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.zembraProbe({ cancel: "slow" }).then((cancel) => window.slowReply.then((send) => done({ cancel, send })));`,
    );
    // A cancelled Send answers nothing.
    assert.deepEqual(ended, { cancel: { result: true }, send: { result: null } });
  } finally {
    await server.close();
  }
});

test("a call waiting on the save panel holds up no other call, and quitting with the panel open ends cleanly", async ({
  session,
  app,
  build,
}) => {
  await waitForWorkbench(session);
  const outcome = await session.executeAsync(
    `${PROBE}
     const done = arguments[arguments.length - 1];
     let saved = "pending";
     window.zembraProbe({ id: "save", method: "main.App.SaveFile", args: ["a/b/report.json", "aGk="] })
       .then((reply) => { saved = reply; });
     window.zembraProbe({ id: "web", method: "main.App.WebApp", args: [] })
       .then((reply) => setTimeout(() => done({ web: reply, saved }), 300));`,
  );
  assert.deepEqual(
    outcome,
    { web: { result: configuredWebUrl(build) }, saved: "pending" },
    "calls while the panel is open",
  );
  await waitFor(() => appWindows().some((w) => w.title === "Save"), 5_000, "the save panel");

  await session.close();
  await waitFor(() => !isRunning(app.pid), 10_000, "the app to end after the session closed");
});

test("a second start with the same data folder exits 0 and the first keeps running", async ({
  session,
  app,
  build,
  dataDir,
}) => {
  const webUrl = configuredWebUrl(build);
  await waitForApp(session, build);
  const second = await startAnotherCopy(build, { ...process.env, ZEMBRA_DATA_DIR: dataDir });
  assert.deepEqual(second, { code: 0, signal: null }, "the second copy's exit");
  assert(isRunning(app.pid), "the first copy is still running");
  assert.deepEqual(
    await post(session, { id: "after", method: "main.App.WebApp", args: [] }),
    { result: webUrl },
    "bridge",
  );
  assert.equal(appWindows().length, 1, "one window");
});
