// Transport journeys against the real core: the request's Settings tab and
// Settings › Network change what is sent, the Cookies dialog edits the jar,
// and the Timing panel shows each hop of a redirect.
import { createServer } from "node:http";
import { expect, listenOnLoopback, test } from "./harness.mjs";
import { chooseOption, openWorkbench, sendButton, urlField } from "./viewerSupport.mjs";

/** /redirect answers 302 to /landing; /login sets a cookie; every answer's body is the Cookie header received. */
async function withCookieServer(fn) {
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    const headers = { "Content-Type": "text/plain" };
    if (url.pathname === "/login") headers["Set-Cookie"] = "session=from-server; Path=/";
    if (url.pathname === "/redirect") {
      response.writeHead(302, { Location: "/landing", "Content-Length": "0" });
      response.end();
      return;
    }
    response.writeHead(200, headers);
    response.end(`cookie: ${request.headers.cookie ?? "none"}`);
  });
  const base = await listenOnLoopback(server);
  try {
    await fn(base);
  } finally {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
}

async function send(page, url, status) {
  await urlField(page).fill(url);
  await sendButton(page).click();
  await page.getByTestId("response-status").filter({ hasText: status }).waitFor({ timeout: 30_000 });
}

async function bodyHas(page, text) {
  await page.getByTestId("line-view").getByText(text).waitFor({ timeout: 10_000 });
}

async function openNetworkSettings(page) {
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await page.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: "Network" }).click();
  await page.getByTestId("network-settings").waitFor();
}

async function backToRequests(page) {
  await page.getByRole("button", { name: "Collections", exact: true }).click();
  await page.getByTestId("request-editor").waitFor();
}

test("transport: following off in the request's Settings tab gives the 302; on, the Timing panel shows both hops", async ({
  page,
  server,
  errors,
}) => {
  await withCookieServer(async (base) => {
    await openWorkbench(page, server);
    await page.getByRole("tab", { name: "Settings" }).click();
    await chooseOption(page, "Follow redirects", "Off");
    await send(page, `${base}/redirect`, "302");

    await chooseOption(page, "Follow redirects", "Workspace default");
    await send(page, `${base}/redirect`, "200");
    await page.getByRole("button", { name: /^Timing details/ }).click();
    await page.getByTestId("timing-hop").nth(1).waitFor();
    const hops = await page.getByTestId("timing-hop").allInnerTexts();
    expect(hops.length === 2, `two hops: ${hops.join(" | ")}`);
    expect(hops[0]?.includes("/redirect") && hops[0]?.includes("302"), `first hop ${hops[0]}`);
    expect(hops[1]?.includes("/landing") && hops[1]?.includes("200"), `second hop ${hops[1]}`);
    const connection = page.getByRole("region", { name: "Connection" });
    await connection.getByText("HTTP/1.1").waitFor();
    await connection.getByText("127.0.0.1:", { exact: false }).waitFor();
    await page.keyboard.press("Escape");
  });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("transport: cookies are kept and sent, turned off in Settings, and edited in the Cookies dialog", async ({
  page,
  server,
  errors,
}) => {
  await withCookieServer(async (base) => {
    await openWorkbench(page, server);
    await send(page, `${base}/login`, "200");
    await send(page, `${base}/echo`, "200");
    await bodyHas(page, "cookie: session=from-server");

    // Off for the workspace: nothing is sent.
    await openNetworkSettings(page);
    await page.getByRole("checkbox", { name: "Cookies" }).click();
    await backToRequests(page);
    await send(page, `${base}/echo?off`, "200");
    await bodyHas(page, "cookie: none");

    // The dialog: the server's cookie is listed; one is added, one deleted.
    await openNetworkSettings(page);
    await page.getByRole("checkbox", { name: "Cookies" }).click();
    await page.getByRole("button", { name: "Manage cookies" }).click();
    const dialog = page.getByRole("dialog", { name: "Cookies" });
    await dialog.getByTestId("cookie-row").filter({ hasText: "session" }).waitFor();
    await dialog.getByRole("button", { name: "Add cookie" }).click();
    await dialog.getByRole("textbox", { name: "Cookie name" }).fill("manual");
    await dialog.getByRole("textbox", { name: "Cookie value" }).fill("by-hand");
    await dialog.getByRole("textbox", { name: "Cookie domain" }).fill("127.0.0.1");
    await dialog.getByRole("button", { name: "Save cookie" }).click();
    await dialog.getByTestId("cookie-row").filter({ hasText: "manual" }).waitFor();
    await dialog.getByRole("button", { name: "Delete session" }).click();
    await page.waitForFunction(() => document.querySelectorAll("[data-testid=cookie-row]").length === 1);

    // A bad cookie is refused in the core's words, and the jar stays.
    await dialog.getByRole("button", { name: "Add cookie" }).click();
    await dialog.getByRole("textbox", { name: "Cookie name" }).fill("big");
    await dialog.getByRole("textbox", { name: "Cookie value" }).fill("x".repeat(5000));
    await dialog.getByRole("textbox", { name: "Cookie domain" }).fill("127.0.0.1");
    await dialog.getByRole("button", { name: "Save cookie" }).click();
    await dialog.getByRole("alert").getByText("at most 4096 bytes", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await page.keyboard.press("Escape");

    await backToRequests(page);
    await send(page, `${base}/echo?again`, "200");
    await bodyHas(page, "cookie: manual=by-hand");
  });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});
