// The last keystrokes before quitting are saved: the window asks the page to
// save what waits in its queue before the application ends.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { isRunning, test, waitFor } from "./harness.mjs";
import { click, get, until, waitForWorkbench } from "./ui.mjs";

/** The X window of this app (the only one at least 50 × 40 pixels that is ours). */
function zembraWindow() {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const line = tree
    .split("\n")
    .find((entry) => /"com\.zembra\.desktop[^"]*"\)\s+(\d{2,})x(\d{2,})/.test(entry) && /^\s+0x/.test(entry));
  assert.ok(line, "no Zembra window on the display");
  return line.trim().split(" ")[0];
}

test("journey: typing and quitting at once keeps the last character after a restart", async ({
  session,
  app,
  reopen,
}) => {
  await waitForWorkbench(session);
  const url = await get(session, "textbox", "URL");
  const typed = await session.execute("return document.querySelector('#request-url').value;");
  await click(session, url);
  const window = zembraWindow();
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "End"]);
  // X is saved at once; Y, 60 ms later, waits out the queue's pause when Ctrl+Q comes.
  execFileSync("xdotool", ["type", "--delay", "60", "XY"]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+q"]);
  await waitFor(() => !isRunning(app.pid), 10_000, "the app to end after Ctrl+Q");
  // The driver still counts the session of the app that has gone.
  await session.close().catch(() => undefined);

  const second = await reopen();
  try {
    await waitForWorkbench(second.session);
    const after = await until(
      second.session,
      "return document.querySelector('#request-url')?.value;",
      [],
      10_000,
      "the URL field",
    );
    assert.equal(after, `${typed}XY`);
  } finally {
    await second.session.close().catch(() => undefined);
  }
});
