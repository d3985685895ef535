// A WebSocket request in the real window: the connection goes through the
// window's bridge and its messages come back over the window's push relay:
// a round trip, a flood of 100,000 counted in full, the server's close.
import { startSocketPeer } from "../e2e/socketPeer.mjs";
import { test } from "./harness.mjs";
import { fill, get, press, until, waitForWorkbench } from "./ui.mjs";

test("websocket: a round trip, a flood and the server's close through the window", async ({ session }) => {
  const peer = await startSocketPeer();
  try {
    await waitForWorkbench(session);
    await press(session, "button", "New");
    await press(session, "button", /^WebSocket/);
    await fill(session, await get(session, "textbox", "URL"), peer.url);
    await press(session, "button", "Connect");
    await get(session, "[data-testid=socket-status]", null, { text: "Connected" }, 15_000);

    await fill(session, await get(session, "textbox", "Message"), "hello window");
    await press(session, "button", "Send");
    await until(
      session,
      `return [...document.querySelectorAll("[data-testid=socket-log] [data-direction=in]")].some((row) => row.textContent.includes("hello window"));`,
      [],
      10_000,
      "the echo in the log",
    );

    await fill(session, await get(session, "textbox", "Message"), "!flood 100000");
    await press(session, "button", "Send");
    // The text message and its echo, the command, then every message of the flood.
    await until(
      session,
      `return document.querySelector("[data-testid=socket-count]")?.textContent === "100003 messages";`,
      [],
      60_000,
      "100,003 messages",
    );

    await fill(session, await get(session, "textbox", "Message"), "!close 4001 bye");
    await press(session, "button", "Send");
    await get(
      session,
      "[data-testid=socket-status]",
      null,
      { text: "The server closed the connection (4001: bye)." },
      10_000,
    );
  } finally {
    await peer.stop();
  }
});
