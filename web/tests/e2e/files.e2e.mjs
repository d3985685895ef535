// Files in and out through the page: a file attached to a multipart form and
// sent (the server checks its bytes), and a slow large download whose
// progress shows and whose Cancel stops it.
import { createServer } from "node:http";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, listenOnLoopback, startDevServer, test } from "./harness.mjs";
import { chooseOption, openWorkbench, sendButton, urlField } from "./viewerSupport.mjs";

/** A server that keeps each upload's body, and answers a 20 MB download slowly. */
async function filesServer() {
  const uploads = [];
  let downloadClosed = false;
  const server = createServer((request, response) => {
    if (request.url === "/download") {
      const size = 20 * 1024 * 1024;
      response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": String(size) });
      const piece = Buffer.alloc(256 * 1024, 7);
      const timer = setInterval(() => response.write(piece), 50);
      response.on("close", () => {
        clearInterval(timer);
        downloadClosed = true;
      });
      return;
    }
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      uploads.push({ type: request.headers["content-type"] ?? "", body: Buffer.concat(chunks) });
      response.writeHead(200, { "Content-Type": "text/plain" });
      response.end("stored");
    });
  });
  const base = await listenOnLoopback(server);
  return {
    base,
    uploads,
    downloadClosed: () => downloadClosed,
    stop: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

test("files: a file chosen for a form field is sent from disk as a multipart part", async ({ page }) => {
  const folder = mkdtempSync(join(tmpdir(), "zembra-open-"));
  const bytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255]);
  writeFileSync(join(folder, "picture.png"), bytes);
  const core = await startDevServer({ args: ["--open-dir", folder] });
  const local = await filesServer();
  try {
    await openWorkbench(page, core);
    await chooseOption(page, "Method", "POST");
    await urlField(page).fill(`${local.base}/upload`);
    await page.getByRole("tab", { name: /^Body/ }).click();
    await chooseOption(page, "Body type", "form");
    const fields = page.getByRole("table", { name: "Form fields" });
    await fields.getByRole("textbox", { name: "Key" }).last().fill("note");
    await fields.getByRole("textbox", { name: "Value" }).first().fill("hello");
    await fields.getByRole("textbox", { name: "Key" }).last().fill("picture");
    // The row typed into is the second; a new empty line follows it.
    await fields.getByRole("combobox", { name: "Field type" }).nth(1).selectOption("file");
    await fields.getByRole("button", { name: "Choose…" }).click();
    await page.getByText(join(folder, "picture.png")).waitFor();
    await sendButton(page).click();
    await page.getByTestId("response-status").waitFor({ timeout: 30_000 });
    expect(local.uploads.length === 1, `one upload: ${local.uploads.length}`);
    const [upload] = local.uploads;
    const boundary = /boundary=(.+)$/.exec(upload.type)?.[1];
    expect(upload.type.startsWith("multipart/form-data") && boundary, `a multipart type: ${upload.type}`);
    const text = upload.body.toString("latin1");
    expect(text.includes('name="note"\r\n\r\nhello\r\n'), "the text field");
    const head = 'name="picture"; filename="picture.png"\r\nContent-Type: image/png\r\n\r\n';
    const at = text.indexOf(head);
    expect(at >= 0, `the file part's head: ${JSON.stringify(text.slice(0, 400))}`);
    const sent = upload.body.subarray(at + head.length, at + head.length + bytes.length);
    expect(sent.equals(bytes), "the file's bytes as they are on disk");
  } finally {
    await local.stop();
    await core.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("files: a slow 20 MB download shows its progress, and Cancel stops it", async ({ page, server }) => {
  const local = await filesServer();
  try {
    await openWorkbench(page, server);
    await urlField(page).fill(`${local.base}/download`);
    await sendButton(page).click();
    const progress = page.getByTestId("transfer-progress");
    await progress.waitFor({ timeout: 10_000 });
    const bar = page.getByRole("progressbar", { name: "Downloading" });
    const first = Number(await bar.getAttribute("aria-valuenow"));
    await page.waitForFunction(
      (before) => Number(document.querySelector('[role="progressbar"]')?.getAttribute("aria-valuenow")) > before,
      first,
      { timeout: 10_000 },
    );
    expect((await progress.textContent())?.includes("of 20.0 MB"), `the total: ${await progress.textContent()}`);
    await progress.getByRole("button", { name: "Cancel" }).click();
    await progress.waitFor({ state: "detached", timeout: 5_000 });
    for (let i = 0; i < 50 && !local.downloadClosed(); i += 1) await new Promise((r) => setTimeout(r, 100));
    expect(local.downloadClosed(), "the server saw the transfer end");
    expect((await page.getByTestId("response-status").count()) === 0, "no response is shown");
  } finally {
    await local.stop();
  }
});
