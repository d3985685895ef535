// A WebSocket request in the browser against a real peer: connect with a
// subprotocol, text, JSON (checked as typed) and binary round trips, a
// flood of 100,000 messages counted in full while the log stays usable, the
// server's close code and reason, and a fault of the server's in words.
import { expect, test } from "./harness.mjs";
import { openApp } from "./sidebarSupport.mjs";
import { startSocketPeer } from "./socketPeer.mjs";

async function newSocketRequest(page) {
  await page.getByRole("button", { name: "New", exact: true }).first().click();
  await page.getByRole("dialog", { name: "Create new" }).getByRole("button", { name: "WebSocket" }).click();
  await page.getByTestId("socket-workbench").waitFor();
}

function status(page) {
  return page.getByTestId("socket-status");
}

async function connect(page, url) {
  await page.getByRole("textbox", { name: "URL" }).fill(url);
  await page.getByRole("button", { name: "Connect" }).click();
  await page.locator('[data-testid="socket-status"][data-phase="open"]').waitFor();
}

async function send(page, text) {
  await page.getByRole("textbox", { name: "Message", exact: true }).fill(text);
  await page.getByRole("button", { name: "Send", exact: true }).click();
}

function logRow(page, text) {
  return page.getByTestId("socket-log").locator("[data-direction]").filter({ hasText: text });
}

test("websocket: round trips, a flood, the server's close and a fault", async ({ page, server, errors }) => {
  const peer = await startSocketPeer(["--protocols", "json,chat"]);
  try {
    await openApp(page, server);
    await newSocketRequest(page);
    await page.getByRole("tab", { name: "Subprotocols" }).click();
    await page.getByRole("textbox", { name: "Subprotocols" }).fill("mqtt, json");
    await page.getByRole("tab", { name: "Message" }).click();
    await connect(page, peer.url);
    expect((await status(page).innerText()).includes("subprotocol json"), "the server's choice is shown");

    // Text goes out and comes back: a row each way.
    await send(page, "hello there");
    await logRow(page, "hello there").nth(1).waitFor();
    expect((await logRow(page, "hello there").first().getAttribute("data-direction")) === "out", "sent first");

    // JSON is checked as it is typed; Send waits for it to parse.
    await page.getByRole("radio", { name: "JSON" }).click();
    await page.getByRole("textbox", { name: "Message", exact: true }).fill('{"a": ');
    await page.getByTestId("message-problem").filter({ hasText: "The message is not valid JSON" }).waitFor();
    expect(await page.getByRole("button", { name: "Send", exact: true }).isDisabled(), "bad JSON is not sent");
    await send(page, '{"a": 1}');
    await logRow(page, '{"a": 1}').nth(1).waitFor();

    // Binary as base64, shown as hex.
    await page.getByRole("radio", { name: "Binary" }).click();
    await send(page, "AAEC/w==");
    await logRow(page, "00 01 02 ff").nth(1).waitFor();

    // 100,000 messages as fast as the peer can write them: every one counted, the log still searchable.
    await page.getByRole("radio", { name: "Text" }).click();
    const before = Number.parseInt(await page.getByTestId("socket-count").innerText(), 10);
    await send(page, "!flood 100000");
    const expected = before + 1 + 100_000;
    await page
      .getByTestId("socket-count")
      .filter({ hasText: `${expected} messages` })
      .waitFor({ timeout: 30_000 });
    await logRow(page, "m99999").first().waitFor();
    await page.getByRole("textbox", { name: "Search messages" }).fill("m4242");
    await page.getByTestId("socket-count").filter({ hasText: "11 of" }).waitFor();
    await page.getByRole("textbox", { name: "Search messages" }).fill("");
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await page.getByTestId("socket-log").locator("[data-direction]").first().waitFor({ state: "detached" });

    // The server closes with its code and reason.
    await send(page, "!close 4001 see you");
    await status(page).filter({ hasText: "The server closed the connection (4001: see you)." }).waitFor();
    expect(await page.getByRole("button", { name: "Connect" }).isVisible(), "Connect again");

    // A text frame that is not UTF-8 ends the connection in words.
    await connect(page, peer.url);
    await send(page, "!badutf8");
    await status(page).filter({ hasText: "The server sent text that is not valid UTF-8" }).waitFor();
    expect(errors.length === 0, `no page errors: ${errors.join("; ")}`);
  } finally {
    await peer.stop();
  }
});

test("websocket: a server that is no WebSocket server is refused in words", async ({ page, server }) => {
  const peer = await startSocketPeer(["--bad-accept"]);
  try {
    await openApp(page, server);
    await newSocketRequest(page);
    await page.getByRole("textbox", { name: "URL" }).fill(peer.url);
    await page.getByRole("button", { name: "Connect" }).click();
    await status(page).filter({ hasText: "The server's Sec-WebSocket-Accept does not match the key sent." }).waitFor();
  } finally {
    await peer.stop();
  }
});
