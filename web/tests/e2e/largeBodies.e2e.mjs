// Responses past 50 MB: shown from their first 50 MB with a note, kept by the
// core in its cache folder, read again when their tab is shown, and gone from
// the folder once the tab is closed.
import { createServer } from "node:http";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { expect, listenOnLoopback, test } from "./harness.mjs";
import { openWorkbench, sendTo, urlField, sendButton } from "./viewerSupport.mjs";

const BIG = 60 * 1024 * 1024;

/** 60 MiB of numbered lines, made as they are sent; and a small JSON answer. */
async function largeServer() {
  const server = createServer((request, response) => {
    if (request.url === "/small") {
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end('{"small": true}');
      return;
    }
    response.writeHead(200, { "Content-Type": "text/plain; charset=utf-8", "Content-Length": String(BIG) });
    const line = (n) => `line ${String(n).padStart(9, "0")} of the large answer\n`;
    const lineSize = line(0).length;
    let sent = 0;
    let n = 0;
    const more = () => {
      while (sent < BIG) {
        const lines = [];
        for (let i = 0; i < 4096 && sent + lineSize * (lines.length + 1) <= BIG; i += 1) lines.push(line(n++));
        let piece = lines.join("");
        if (piece === "") piece = "x".repeat(BIG - sent);
        sent += piece.length;
        if (!response.write(piece)) return void response.once("drain", more);
      }
      response.end();
    };
    more();
  });
  const base = await listenOnLoopback(server);
  return {
    base,
    stop: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

function cached(server) {
  const folder = join(server.dataDir, "cache");
  return existsSync(folder) ? readdirSync(folder) : [];
}

async function waitFor(check, message) {
  for (let i = 0; i < 100 && !check(); i += 1) await new Promise((r) => setTimeout(r, 100));
  expect(check(), message);
}

test("large bodies: a 60 MB answer shows its first 50 MB with the note, comes back with its tab, and leaves with it", async ({
  page,
  server,
}) => {
  const local = await largeServer();
  try {
    await openWorkbench(page, server);
    await urlField(page).fill(`${local.base}/big`);
    await sendButton(page).click();
    const note = page.getByTestId("body-note");
    await note.waitFor({ timeout: 60_000 });
    const said = (await note.textContent()) ?? "";
    expect(said.includes("62.9 MB") || said.includes("60.0 MB"), `the size: ${said}`);
    expect(said.includes("text/plain") && said.includes("Pretty, Raw and search cover the first 50 MB only."), said);
    await page.getByTestId("line-view").getByText("line 000000000 of the large answer").first().waitFor();
    expect(cached(server).length === 1, `one file in the cache folder: ${cached(server)}`);

    // Another tab shown: the first lets go of its body; shown again, it reads it from the core.
    await page.getByRole("button", { name: "New tab" }).click();
    await sendTo(page, `${local.base}/small`);
    await page.getByTestId("line-view").getByText('"small"').first().waitFor();
    const heldBodies = await page.evaluate(() => document.querySelectorAll("[data-testid=body-note]").length);
    expect(heldBodies === 0, "the small answer has no note");
    await page.getByTestId("frame-tab").nth(-2).click();
    await note.waitFor({ timeout: 30_000 });
    await page.getByTestId("line-view").getByText("line 000000000 of the large answer").first().waitFor();

    // Closing the tab lets the core remove its file.
    await page
      .getByTestId("frame-tab")
      .nth(-2)
      .getByRole("button", { name: /^Close / })
      .click();
    await waitFor(() => cached(server).length === 0, `the cache folder is empty: ${cached(server)}`);
  } finally {
    await local.stop();
  }
});
