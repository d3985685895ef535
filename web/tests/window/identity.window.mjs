// The window's identity towards the desktop: its WM_CLASS is the application
// id, which the desktop entry names as StartupWMClass.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { basename } from "node:path";
import { test } from "./harness.mjs";
import { waitForRelay } from "./relay.mjs";

/** The X window ids of the top-level windows titled "Zembra" or "<tab> · Zembra". */
function zembraWindows() {
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  return [...tree.matchAll(/^\s*(0x[0-9a-f]+) "(?:[^"]* · )?Zembra": .*\s(\d+)x(\d+)\+/gm)]
    .filter(([, , width]) => Number(width) > 100)
    .map(([, id]) => id);
}

test("the window's WM_CLASS is the application id", async ({ session, dataDir }) => {
  await waitForRelay(session);
  // A data folder chosen by ZEMBRA_DATA_DIR gives an id of its own.
  const id = `com.zembra.desktop.dev.${basename(dataDir)}`;
  const windows = zembraWindows();
  assert.equal(windows.length, 1, "one Zembra window");
  const wmClass = execFileSync("xprop", ["-id", windows[0], "WM_CLASS"], { encoding: "utf8" }).trim();
  assert.equal(wmClass, `WM_CLASS(STRING) = "${id}", "${id}"`);
});
