// Scripts through the page, the real core and its script helper: the scripts
// of an imported collection do not run until the user allows them, then a
// login script keeps the token the next request sends, a header a
// pre-request script adds reaches the server, the tests and the console show
// what the scripts did, a script that does not parse stops its send, and one
// that never ends is stopped at the limit the settings hold.
import { createServer } from "node:http";
import { expect, listenOnLoopback, test } from "./harness.mjs";
import { openApp, openImport, settle } from "./sidebarSupport.mjs";
import { sendButton } from "./viewerSupport.mjs";

/** A login service: POST /login hands out a token, GET /me wants it; every request is kept. */
async function startService() {
  const seen = [];
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => {
      body += chunk;
    });
    request.on("end", () => {
      seen.push({ method: request.method, url: request.url, headers: request.headers, body });
      let answer = { status: 404, body: {} };
      if (request.url === "/login") answer = { status: 200, body: { token: "tok-123" } };
      if (request.url === "/me") {
        const good = request.headers.authorization === "Bearer tok-123";
        answer = good ? { status: 200, body: { name: "Ann" } } : { status: 401, body: { error: "no token" } };
      }
      response.writeHead(answer.status, { "content-type": "application/json" });
      response.end(JSON.stringify(answer.body));
    });
  });
  const base = await listenOnLoopback(server);
  return { base, seen, close: () => new Promise((resolve) => server.close(resolve)) };
}

function collectionWithScripts(base) {
  return {
    info: { name: "Login API", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    variable: [{ key: "base", value: base }],
    item: [
      {
        name: "Login",
        request: { method: "POST", url: "{{base}}/login" },
        event: [
          {
            listen: "test",
            script: {
              exec: [
                'pm.collectionVariables.set("token", pm.response.json().token);',
                'console.log("logged in", { token: pm.response.json().token.length });',
                'pm.test("logged in", () => pm.response.to.have.status(200));',
              ],
            },
          },
        ],
      },
      {
        name: "Me",
        request: {
          method: "GET",
          url: "{{base}}/me",
          header: [{ key: "Authorization", value: "Bearer {{token}}" }],
        },
        event: [
          {
            listen: "prerequest",
            script: { exec: ['pm.request.headers.add({ key: "X-Added", value: "by script" });'] },
          },
          {
            listen: "test",
            script: { exec: ['pm.test("knows me", () => pm.expect(pm.response.json().name).to.equal("Ann"));'] },
          },
        ],
      },
    ],
  };
}

async function importCollection(page, text) {
  const dialog = await openImport(page);
  await dialog.getByRole("textbox", { name: "Paste" }).fill(text);
  await dialog.getByText("2 requests, 1 variable in Login API").waitFor();
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
}

async function openRequest(page, label) {
  await page.getByTestId("collections-tree").getByRole("button", { name: label, exact: true }).click();
  await page.getByRole("textbox", { name: "URL" }).waitFor();
}

async function send(page) {
  await sendButton(page).click();
}

const testsTab = (page) => page.getByRole("tab", { name: /^Tests/ });

test("scripts: an imported collection's scripts run only once allowed, then keep a token for the next send", async ({
  page,
  server,
}) => {
  const service = await startService();
  try {
    await openApp(page, server);
    await importCollection(page, JSON.stringify(collectionWithScripts(service.base)));
    await page.getByTestId("collections-tree").getByRole("button", { name: "Login API", exact: true }).waitFor();
    await openRequest(page, "POST Login");

    // The first send asks, and nothing is sent while it does.
    await send(page);
    const question = page.getByRole("alertdialog", { name: "This collection has scripts. Run them?" });
    await question.waitFor();
    await question.getByText("Login › Post-response").waitFor();
    await question.getByText("Me › Pre-request").waitFor();
    await question.getByText(/cannot reach your files, other programs or the network/).waitFor();
    expect(service.seen.length === 0, "nothing is sent while the question is open");

    // Refused: the request goes out, its scripts do not run.
    await question.getByRole("button", { name: "Don't run" }).click();
    await page.getByTestId("response-status").waitFor();
    expect(service.seen.length === 1, `one request reached the service, not ${service.seen.length}`);
    expect((await testsTab(page).count()) === 0, "no tests ran");
    await page.getByRole("button", { name: /^Console/ }).click();
    await page.getByText("Scripts that came with this collection were not run.", { exact: false }).waitFor();

    // Allowed in the collection's settings: the next send runs them without asking.
    const tree = page.getByTestId("collections-tree");
    await tree.getByRole("button", { name: "Actions for Login API" }).click();
    await page.getByRole("menuitem", { name: "Scripts" }).click();
    const settings = page.getByRole("dialog", { name: "Login API scripts" });
    await settings.getByRole("checkbox").click();
    await page.keyboard.press("Escape");
    await settings.waitFor({ state: "detached" });
    await send(page);
    await testsTab(page).waitFor();
    expect((await question.count()) === 0, "the choice is remembered");
    expect((await testsTab(page).textContent()).includes("1"), "one test passed");
    await testsTab(page).click();
    await page.getByRole("list", { name: "Tests" }).getByText("logged in").waitFor();
    await page.getByRole("button", { name: "Console" }).waitFor();
    await page.getByText("logged in", { exact: true }).first().waitFor();

    // The token the script kept goes out with the next request; the header a script added reaches the server.
    await openRequest(page, "GET Me");
    await send(page);
    await testsTab(page).waitFor();
    const me = service.seen.at(-1);
    expect(me?.headers.authorization === "Bearer tok-123", `Authorization: ${me?.headers.authorization}`);
    expect(me?.headers["x-added"] === "by script", `X-Added: ${me?.headers["x-added"]}`);
    await testsTab(page).click();
    await page.getByRole("list", { name: "Tests" }).getByText("knows me").waitFor();

    // The choice and the token are saved with the workspace.
    await settle(page);
    await page.reload();
    await openApp(page, server);
    await openRequest(page, "GET Me");
    await send(page);
    await testsTab(page).waitFor();
    expect((await question.count()) === 0, "the choice outlives a reload");

    // A script of the user's own with a syntax error: marked in the editor, the send stopped, the place shown.
    const before = service.seen.length;
    await page.getByRole("button", { name: "New tab" }).click();
    await page.getByRole("textbox", { name: "URL" }).fill(`${service.base}/login`);
    await page.getByRole("tab", { name: /^Scripts/ }).click();
    const editor = page.getByTestId("script-editor").locator(".cm-content");
    await editor.click();
    await page.keyboard.type("const a = 1;\nconst b = ;");
    // The editor marks it before anything runs.
    await page.locator(".cm-lint-marker-error").waitFor();
    await send(page);
    const error = page.getByTestId("response-error");
    await error.waitFor();
    expect((await error.textContent()).includes("at line 2, column 11"), await error.textContent());
    expect(service.seen.length === before, "nothing was sent");
    await page.getByRole("tab", { name: "Params" }).click();
    await page.getByRole("button", { name: "Show in the script" }).click();
    await page.getByTestId("script-editor").waitFor();

    // A script that never ends is stopped at the limit chosen in the settings; the page stays
    // responsive meanwhile, and the next send runs in a fresh helper.
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await page.getByRole("button", { name: "Scripts", exact: true }).click();
    await page.getByRole("combobox", { name: "Time limit for each script" }).click();
    await page.getByRole("option", { name: "1 s", exact: true }).click();
    await page.getByRole("button", { name: "Collections", exact: true }).click();
    await page.getByRole("tab", { name: /^Scripts/ }).click();
    await editor.click();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("while (true) {}");
    await send(page);
    const url = page.getByRole("textbox", { name: "URL" });
    await url.fill(`${service.base}/login?while=running`);
    await error.waitFor();
    const stopped = await error.textContent();
    expect(stopped.includes("The script ran longer than 1 s and was stopped."), stopped);
    expect(service.seen.length === before, "nothing was sent");
    await editor.click();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("pm.variables.set('ok', 1);");
    await send(page);
    await page.getByTestId("response-status").waitFor();
    expect(service.seen.at(-1)?.url === "/login?while=running", `sent: ${service.seen.at(-1)?.url}`);
  } finally {
    await service.close();
  }
});
