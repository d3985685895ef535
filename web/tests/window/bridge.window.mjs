// Who may reach the core: only our own top-level page, through the shell's
// relay. The page's scripts, frames and pages the main frame is sent to see
// no handler, and what they post in the bridge's shape runs nothing.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { configuredWebUrl, test, waitFor } from "./harness.mjs";
import { PROBE, post, waitForRelay } from "./relay.mjs";

/** What the main world sees of script-message handlers, and the relay's mark. */
const HANDLERS = `return {
  webkit: typeof window.webkit,
  zembra: typeof window.webkit?.messageHandlers?.zembra,
  mark: document.documentElement.getAttribute("data-zembra-bridge"),
};`;

async function load(session) {
  const reply = await post(session, { id: "load", method: "main.App.Load", args: [false] });
  assert(reply && "result" in reply, `Load: ${JSON.stringify(reply)}`);
  return reply.result;
}

/** The workspace once the page has seeded its samples (on the first start it saves them). */
async function seededWorkspace(session) {
  let workspace;
  await waitFor(
    async () => {
      workspace = await load(session);
      return workspace.collections?.length > 0 && workspace.requests?.length > 0;
    },
    10_000,
    "the seeded workspace",
  );
  return workspace;
}

/** The workspace with its first collection renamed, so a save that ran shows in Load. */
function renamed(workspace, name) {
  const copy = structuredClone(workspace);
  copy.collections[0].name = name;
  return copy;
}

test("the page's scripts see no handler, and the relay answers the page's own messages", async ({ session, build }) => {
  await waitForRelay(session);
  assert.deepEqual(
    await session.execute(HANDLERS),
    { webkit: "undefined", zembra: "undefined", mark: "window" },
    "main world",
  );
  assert.deepEqual(await post(session, { id: "w", method: "main.App.WebApp", args: [] }), {
    result: configuredWebUrl(build),
  });
  // Only call envelopes carrying text are relayed; anything else gets no
  // answer at all, and text that is no message gets the core's refusal.
  const answered = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const answered = {};
     window.addEventListener("message", (event) => {
       const data = event.data;
       if (data?.zembraBridge !== "reply" || typeof data.text !== "string" || data.ticket.startsWith("zembra-bridge-"))
         return;
       const reply = JSON.parse(data.text);
       // The reply-shaped envelope below is posted by this script itself, with a call inside.
       if (!("method" in reply)) answered[data.ticket] = reply;
     });
     const call = { id: "x", method: "main.App.WebApp", args: [] };
     const text = JSON.stringify(call);
     for (const envelope of [
       { zembraBridge: "call", ticket: 1, text },
       { zembraBridge: "call", ticket: "no-text" },
       { zembraBridge: "call", ticket: "object-message", message: call },
       { zembraBridge: "call", ticket: "object-text", text: call },
       { zembraBridge: "reply", ticket: "a-reply", text },
       { type: "zembra-bot-check", ticket: "bot-check", text },
       { ticket: "untagged", text },
       { zembraBridge: "call", ticket: "not-json", text: "hello" },
     ]) window.postMessage(envelope, location.origin);
     window.postMessage({ zembraBridge: "call", ticket: "last", text }, location.origin);
     const wait = setInterval(() => {
       if ("last" in answered) { clearInterval(wait); done(answered); }
     }, 20);`,
  );
  assert.deepEqual(Object.keys(answered).sort(), ["last", "not-json"], "tickets answered");
  assert.equal(typeof answered["not-json"].error?.message, "string", "the refusal of text that is no message");
  assert.equal(answered.last.result, configuredWebUrl(build));
});

test("the page reaches the core: after a reload the workbench shows the seeded workspace", async ({ session }) => {
  await waitForRelay(session);
  const workspace = await seededWorkspace(session);
  const active = workspace.tabs?.find((tab) => tab.id === workspace.meta?.activeTabId);
  const url = active?.draft?.url;
  assert(typeof url === "string" && url.length > 0, `an active tab with an address: ${JSON.stringify(active)}`);
  await session.execute(`localStorage.setItem("zembra-welcomed", "1"); setTimeout(() => location.reload(), 0);`);
  // The active tab comes from the page's own Load through its transport.
  await session.waitForText("body", (text) => text.includes(url));
  assert.deepEqual(await session.execute(HANDLERS), { webkit: "undefined", zembra: "undefined", mark: "window" });
});

test("a frame sees no handler, and its bridge-shaped messages get no answer and save nothing", async ({ session }) => {
  await waitForRelay(session);
  const before = await seededWorkspace(session);
  const collection = before.collections[0].name;
  await session.execute(`${PROBE}
    window.frameAnswers = [];
    window.addEventListener("message", (event) => {
      const data = event.data;
      if (data?.zembraBridge === "reply" && String(data.ticket).startsWith("frame-")) window.frameAnswers.push(data);
    });
    const frame = document.createElement("iframe");
    document.body.append(frame);`);
  await session.command("POST", "/frame", { id: 0 });
  try {
    assert.deepEqual(
      await session.execute(
        `return { webkit: typeof window.webkit, zembra: typeof window.webkit?.messageHandlers?.zembra };`,
      ),
      { webkit: "undefined", zembra: "undefined" },
      "the frame's handlers",
    );
    await session.execute(
      `const save = { id: "frame-save", method: "main.App.Save", args: [arguments[0]] };
       const web = { id: "frame-web", method: "main.App.WebApp", args: [] };
       for (const [ticket, message] of [["frame-1", save], ["frame-2", web]]) {
         const text = JSON.stringify(message);
         parent.postMessage({ zembraBridge: "call", ticket, text }, "*");
         parent.postMessage({ zembraBridge: "call", ticket, text }, "zembra://app");
         window.postMessage({ zembraBridge: "call", ticket, text }, "*");
       }`,
      [renamed(before, "Renamed by a frame")],
    );
  } finally {
    await session.command("POST", "/frame", { id: null });
  }
  // The relay reads messages in order, so by the time the page's own call is
  // answered it has dropped or forwarded the frame's; give a forwarded Save
  // time to land.
  assert(await post(session, { id: "after", method: "main.App.WebApp", args: [] }), "the page's own call");
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await session.execute("return window.frameAnswers;"), [], "answers to the frame's messages");
  // The page's own save queue may write in the meantime; the name is the frame's to change.
  assert.equal((await load(session)).collections[0].name, collection, "the collection after the frame's Save");

  // The same Save from the page itself does show, so the check above can fail.
  const saved = await post(session, { id: "save", method: "main.App.Save", args: [renamed(before, "Renamed")] });
  assert.deepEqual(saved, { result: null }, "the page's Save");
  assert.equal((await load(session)).collections[0].name, "Renamed", "the page's Save lands");
});

/** A loopback web server that counts the requests it gets. */
async function countingServer() {
  const paths = [];
  const server = createServer((request, response) => {
    paths.push(request.url);
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end("<!doctype html><title>Elsewhere</title><p>elsewhere</p>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    paths,
    close() {
      server.closeAllConnections(); // the view keeps its connection alive
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

test("the main frame stays on our page, and no page opens a window", async ({ session, build }) => {
  await waitForRelay(session);
  const server = await countingServer();
  try {
    // [what, script, whether the address is asked for before the answer is refused]: our page asks
    // for no address but the web application's, so nothing is asked for.
    const attempts = [
      ["a web page", `location.href = "${server.url}/page";`, false],
      [
        "a link",
        `const a = document.createElement("a"); a.href = "${server.url}/link"; document.body.append(a); a.click();`,
        false,
      ],
      ["a blank page", `location.href = "about:blank";`, false],
      [
        "a form",
        `const f = document.createElement("form"); f.action = "${server.url}/form"; document.body.append(f); f.submit();`,
        false, // the content policy stops forms
      ],
      ["a data address", `location.href = "data:text/html,<title>data</title>";`, false],
      ["a file", `location.href = "file:///etc/hostname";`, false],
      ["another zembra host", `location.href = "zembra://other/";`, false],
      ["a new window", `window.open("${server.url}/window", "_blank");`, false],
      [
        "a link to a new window",
        `const a = document.createElement("a"); a.href = "${server.url}/blank"; a.target = "_blank"; document.body.append(a); a.click();`,
        false,
      ],
    ];
    const title = await session.title();
    for (const [what, script, asked] of attempts) {
      await session.execute(`setTimeout(() => { ${script} }, 0);`);
      if (asked) {
        await waitFor(() => server.paths.length > 0, 5_000, `${what} to be asked for`);
        server.paths.length = 0;
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.deepEqual(await session.execute("return location.href;"), "zembra://app/", `address after ${what}`);
      assert.deepEqual(await session.title(), title, `title after ${what}`);
      assert.deepEqual(
        await post(session, { id: "still", method: "main.App.WebApp", args: [] }),
        { result: configuredWebUrl(build) },
        `the bridge after ${what}`,
      );
    }
    assert.deepEqual(server.paths, [], "what the other attempts asked for");
    const handles = await session.command("GET", "/window/handles");
    assert.equal(handles.length, 1, "one window");
  } finally {
    await server.close();
  }
});

/** A loopback server that answers 3 MB in eight pieces over half a second. */
async function slowServer() {
  const size = 3 * 1024 * 1024;
  const server = createServer((_request, response) => {
    response.writeHead(200, { "Content-Length": String(size) });
    let sent = 0;
    const next = () => {
      if (sent === 8) return void response.end();
      sent += 1;
      response.write(Buffer.alloc(size / 8, "x"));
      setTimeout(next, 60);
    };
    next();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { size, url: `http://127.0.0.1:${server.address().port}/big`, close: () => server.close() };
}

test("the core's events reach the page through the relay, under the call's id", async ({ session }) => {
  await waitForRelay(session);
  const slow = await slowServer();
  try {
    const send = {
      id: "events-send",
      method: "main.App.Send",
      args: [{ method: "GET", url: slow.url, headers: [], body: null, hasSecrets: false }],
    };
    const { reply, events } = await session.executeAsync(
      `${PROBE}
       const done = arguments[arguments.length - 1];
       const events = [];
       window.addEventListener("message", (event) => {
         const data = event.data;
         if (event.source === window && data?.zembraBridge === "event") events.push(JSON.parse(data.text));
       });
       window.zembraProbe(arguments[0]).then((reply) => done({ reply, events }));`,
      [send],
    );
    assert.equal(reply.result?.sizeBytes, slow.size, `the send: ${JSON.stringify(reply).slice(0, 300)}`);
    const mine = events.filter((event) => event.id === "events-send");
    assert(mine.length >= 3, `progress events: ${JSON.stringify(events)}`);
    assert(mine.every((event) => event.event === "progress"));
    const done = mine.map((event) => event.data.done);
    assert.deepEqual(
      done,
      [...done].sort((a, b) => a - b),
      "bytes done only grow",
    );
    assert.deepEqual(mine.at(-1).data.total, slow.size);
  } finally {
    slow.close();
  }
});
