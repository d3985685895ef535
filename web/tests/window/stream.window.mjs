// An event stream in the real window: its events reach the page through the
// window's relay while the server still holds the last one back, and Cancel
// of a stream that never ends closes the connection.
import assert from "node:assert/strict";
import { startStreamServer } from "../e2e/streamServer.mjs";
import { test } from "./harness.mjs";
import { fill, get, press, until, waitForWorkbench } from "./ui.mjs";

const counted = (text) =>
  `document.querySelector("[data-testid=event-count]")?.textContent === ${JSON.stringify(text)}`;

test("stream: events shown through the window's relay as they arrive, and Cancel ends a stream", async ({
  session,
}) => {
  const streams = await startStreamServer();
  try {
    await waitForWorkbench(session);
    await press(session, "button", "New tab");
    await until(session, `return document.querySelector("#request-url")?.value === "";`, [], 5_000, "a new tab");
    await fill(session, await get(session, "textbox", "URL"), `${streams.base}/events`);
    await press(session, "button", "Send");
    await until(session, `return ${counted("999 events")};`, [], 15_000, "999 events live");
    streams.release("/events");
    await until(
      session,
      `return document.querySelector("[data-testid=response-status]")?.textContent.includes("200") === true && ${counted("1,000 events")};`,
      [],
      15_000,
      "the whole stream",
    );

    await fill(session, await get(session, "textbox", "URL"), `${streams.base}/forever`);
    await press(session, "button", "Send");
    await get(session, "[data-testid=event-row]", null, {}, 15_000);
    await press(session, "button", "Cancel");
    const ended = await streams.ended("/forever");
    assert.equal(ended?.finished, false, "the server saw the connection end");
  } finally {
    await streams.stop();
  }
});
