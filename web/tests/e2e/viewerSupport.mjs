// Shared by the editor and viewer journeys: a local test server on 127.0.0.1
// and the steps a user takes in the workbench.
import { createServer } from "node:http";
import { listenOnLoopback } from "./harness.mjs";

const bodies = new Map();

/** A JSON document of about `bytes` bytes: a list of small records, marked with a run number. */
export function jsonOfSize(bytes, run = 0) {
  const key = `${bytes}:${run}`;
  const cached = bodies.get(key);
  if (cached) return cached;
  const items = [];
  let size = 12;
  for (let i = 0; size < bytes; i += 1) {
    const item = `{"id":${i},"name":"item ${i}","tags":["a","b"],"active":${i % 2 === 0}}`;
    items.push(item);
    size += item.length + 1;
  }
  const text = `{"run":${run},"items":[${items.join(",")}]}`;
  bodies.clear();
  bodies.set(key, text);
  return text;
}

/** An HTML page whose script would mark the page if it ran. */
const PAGE = '<h1 style="color: rgb(1, 2, 3)">Preview works</h1><script>document.body.dataset.ran = "yes"</script>';
/** A 1×1 PNG. */
const DOT_PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

/** Starts the test server; resolves with its base address and a stop function. */
export async function startTestServer() {
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      if (url.pathname === "/echo") {
        response.writeHead(200, { "Content-Type": "application/json; charset=utf-8" });
        response.end(JSON.stringify({ method: request.method, url: request.url, headers: request.headers, body }));
      } else if (url.pathname === "/slow") {
        const timer = setTimeout(() => response.end("late"), 10_000);
        response.on("close", () => clearTimeout(timer));
      } else if (url.pathname === "/json") {
        const text = jsonOfSize(
          Number(url.searchParams.get("bytes") ?? "1024"),
          Number(url.searchParams.get("run") ?? "0"),
        );
        const status = Number(url.searchParams.get("status") ?? "200");
        response.writeHead(status, { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(text) });
        response.end(text);
      } else if (url.pathname === "/page") {
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end(PAGE);
      } else if (url.pathname === "/dot.png") {
        response.writeHead(200, { "Content-Type": "image/png" });
        response.end(Buffer.from(DOT_PNG, "base64"));
      } else {
        response.writeHead(404, { "Content-Type": "text/plain" });
        response.end("no such thing here");
      }
    });
  });
  return {
    base: await listenOnLoopback(server),
    stop: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

/** Runs `fn` with a fresh test server, stopped afterwards whatever happens. */
export async function withTestServer(fn) {
  const local = await startTestServer();
  try {
    await fn(local);
  } finally {
    await local.stop();
  }
}

/** A port on 127.0.0.1 that nothing listens on. */
export async function closedPort() {
  const server = createServer();
  await listenOnLoopback(server);
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** Opens the page and a new request tab. */
export async function openWorkbench(page, server) {
  await page.goto(server.pageUrl);
  await page.getByTestId("request-editor").waitFor({ timeout: 10_000 });
  const tabs = await page.getByTestId("frame-tab").count();
  await page.getByRole("button", { name: "New tab" }).click();
  await page.getByTestId("frame-tab").nth(tabs).waitFor();
  await urlField(page).waitFor();
  await page.waitForFunction(() => document.querySelector("#request-url")?.value === "");
}

export function urlField(page) {
  return page.getByRole("textbox", { name: "URL" });
}

export function sendButton(page) {
  return page.getByRole("button", { name: /^(Send|Cancel)$/ }).first();
}

export async function chooseOption(page, selectName, optionName) {
  await page.getByRole("combobox", { name: selectName }).click();
  await page.getByRole("option", { name: optionName, exact: true }).click();
}

/** Sends the URL and waits for the status badge. */
export async function sendTo(page, url) {
  await urlField(page).fill(url);
  await sendButton(page).click();
  await page.getByTestId("response-status").waitFor({ timeout: 30_000 });
}

export async function pasteInto(locator, text) {
  await locator.evaluate((element, pasted) => {
    element.focus();
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    element.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** The texts of the drawn lines of the body view, in order. */
export function drawnLines(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("[data-testid=line-view] [data-row]")]
      .sort((a, b) => Number(a.getAttribute("data-row")) - Number(b.getAttribute("data-row")))
      .map((row) => row.lastElementChild?.textContent ?? ""),
  );
}

/** Whether the current search hit is drawn inside the body view, sideways too. */
export async function currentHitInView(page) {
  const hit = await page.locator("mark[data-current]").boundingBox();
  const view = await page.getByTestId("line-view").boundingBox();
  if (!hit || !view) return false;
  return (
    hit.x >= view.x &&
    hit.x + hit.width <= view.x + view.width &&
    hit.y >= view.y &&
    hit.y + hit.height <= view.y + view.height
  );
}
