// Nothing the user typed or saved is lost or stranded: an imported secret
// emptied by mistake, a draft with no collection to go to, a workspace too
// large for a capped list, and the last keystrokes before the page goes.
import { createServer } from "node:http";
import { expect, listenOnLoopback, test } from "./harness.mjs";
import { openApp, savedRequest, seedWorkspace, settle } from "./sidebarSupport.mjs";

const TOKEN = "tok-3b8e1f-imported";
const API_KEY = "k-5521-imported";

/** A loopback server that remembers the Authorization header of each request. */
async function startEcho() {
  const seen = [];
  const server = createServer((request, response) => {
    seen.push(request.headers.authorization ?? null);
    response.writeHead(200, { "content-type": "application/json" });
    response.end("{}");
  });
  const base = await listenOnLoopback(server);
  return {
    base,
    seen,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

function collectionWithSecrets(base) {
  return {
    info: { name: "Vault API", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    variable: [{ key: "apiKey", value: API_KEY, type: "secret" }],
    item: [
      {
        name: "Who am I",
        request: {
          method: "GET",
          url: `${base}/me`,
          auth: { type: "bearer", bearer: [{ key: "token", value: TOKEN, type: "string" }] },
        },
      },
    ],
  };
}

async function importPasted(page, text) {
  await page.getByRole("button", { name: "Import", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Import" });
  await dialog.getByRole("textbox", { name: "Paste" }).fill(text);
  await dialog.getByText(/^1 request.* in Vault API$/).waitFor();
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
}

/** Selects everything in the field and deletes it, as a user would. */
async function empty(locator) {
  await locator.click();
  await locator.press("Control+a");
  await locator.press("Backspace");
}

test("keeping work: an imported token emptied by mistake is kept, sent and saved; an imported secret variable can still be made plain", async ({
  page,
  server,
}) => {
  const echo = await startEcho();
  try {
    await openApp(page, server);
    await importPasted(page, JSON.stringify(collectionWithSecrets(echo.base)));
    const tree = page.getByTestId("collections-tree");
    await tree.getByRole("button", { name: "GET Who am I", exact: true }).click();
    await page.getByRole("tab", { name: /^Auth/ }).click();

    const token = page.getByRole("textbox", { name: "Token" }).or(page.getByLabel("Token", { exact: true }));
    await empty(token);
    expect((await page.getByTestId("secret-saved-mask").count()) === 0, "no saved mask while nothing is held");
    expect((await token.inputValue()) === "", "the field stays empty while the user is in it");
    await page.getByRole("textbox", { name: "URL" }).click();
    expect((await token.inputValue()) === TOKEN, "leaving the field gives the imported token back");

    await page.getByRole("button", { name: "Send", exact: true }).click();
    await page.getByTestId("response-status").filter({ hasText: "200" }).waitFor();
    expect(echo.seen.at(-1) === `Bearer ${TOKEN}`, `sent: ${echo.seen.at(-1)}`);
    await page.keyboard.press("Control+s");
    await settle(page);
    await page.reload();
    await openApp(page, server);
    await tree.getByRole("button", { name: "GET Who am I", exact: true }).click();
    await page.getByRole("tab", { name: /^Auth/ }).click();
    expect((await page.getByTestId("secret-saved-mask").count()) === 0, "no saved mask after a restart");
    expect((await token.inputValue()) === TOKEN, "the token is back after a restart");

    // The imported secret variable: emptied by mistake, it can still be made plain.
    await tree.getByRole("button", { name: "Actions for Vault API" }).click();
    await page.getByRole("menuitem", { name: "Variables" }).click();
    const dialog = page.getByRole("dialog", { name: "Vault API variables" });
    const value = dialog.getByLabel("apiKey", { exact: true });
    await empty(value);
    await dialog.getByRole("checkbox", { name: "Secret apiKey" }).click();
    await page.waitForTimeout(100);
    expect(
      (await page.getByText("Enter a new value to store this variable in the clear.").count()) === 0,
      "unticking Secret is not refused",
    );
    expect((await value.inputValue()) === API_KEY, "the value is kept");
    expect(!(await dialog.getByRole("checkbox", { name: "Secret apiKey" }).isChecked()), "the variable is plain");
  } finally {
    await echo.close();
  }
});

test("keeping work: a draft with no collection to go to asks where, and can be found again", async ({
  page,
  server,
}) => {
  await openApp(page, server);
  const tree = page.getByTestId("collections-tree");
  const deleteCollection = async (name) => {
    await tree.getByRole("button", { name: `Actions for ${name}` }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await page
      .getByRole("alertdialog", { name: `Delete ${name}?` })
      .getByRole("button", { name: "Delete" })
      .click();
    await tree.getByRole("button", { name, exact: true }).waitFor({ state: "detached" });
  };
  await deleteCollection("Getting started");

  // Ctrl+T leaves the cursor in the new tab's URL field.
  await page.keyboard.press("Control+t");
  await page.waitForFunction(() => document.activeElement?.id === "request-url");
  await page.keyboard.type("http://127.0.0.1:9/orders");
  await page.keyboard.press("Control+s");
  const dialog = page.getByRole("dialog", { name: "Save request" });
  const name = dialog.getByRole("textbox", { name: "Name", exact: true });
  expect((await name.inputValue()) === "GET /orders", "named by its method and path");
  expect(await dialog.getByRole("button", { name: "Save" }).isDisabled(), "no place to keep it yet");
  await name.fill("List orders");
  await dialog.getByRole("button", { name: "New collection" }).click();
  const collectionName = dialog.getByRole("textbox", { name: "New collection name" });
  await collectionName.fill("Shop");
  await collectionName.press("Enter");
  await dialog.getByRole("option", { name: "Shop", selected: true }).waitFor();
  // Enter in the name saves.
  await name.press("Enter");
  await dialog.waitFor({ state: "detached" });
  await tree.getByRole("button", { name: "GET List orders", exact: true }).waitFor();

  // Closed, the request is found again.
  await page.keyboard.press("Control+w");
  await page.getByRole("button", { name: "Close List orders" }).waitFor({ state: "detached" });
  await page.keyboard.press("Control+k");
  await page.getByPlaceholder("Search collections and requests").fill("list orders");
  await page.keyboard.press("Enter");
  await page.getByRole("button", { name: "Close List orders" }).waitFor();

  // A draft whose collection is deleted while it is open asks where too.
  await page.keyboard.press("Control+t");
  await page.getByRole("textbox", { name: "URL" }).fill("http://127.0.0.1:9/stranded");
  await deleteCollection("Shop");
  await page.keyboard.press("Control+s");
  await dialog.waitFor();
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await settle(page);
  await page.reload();
  await openApp(page, server);
  await page.getByText("No collections yet.").waitFor();
});

test("keeping work: quick open lists every match of a large workspace, drawing only the rows in view", async ({
  page,
  server,
}) => {
  await seedWorkspace(server, {
    collections: [{ id: "col_big", workspaceId: "guest", name: "Big", variables: [] }],
    requests: Array.from({ length: 300 }, (_, i) =>
      savedRequest(`req_${i}`, { name: `Item ${i}`, sortKey: String(i).padStart(6, "0") }),
    ),
  });
  await openApp(page, server);
  await page.keyboard.press("Control+k");
  await page.getByPlaceholder("Search collections and requests").fill("item");
  const list = page.getByTestId("quick-open-list");
  await list.getByRole("option", { name: "GET Item 0" }).waitFor();
  const drawn = await list.getByRole("option").count();
  expect(drawn > 5 && drawn < 40, `${drawn} options drawn`);
  await page.keyboard.press("End");
  await list.getByRole("option", { name: "GET Item 299", selected: true }).waitFor();
  await page.keyboard.press("Enter");
  await page.getByRole("button", { name: "Close Item 299" }).waitFor();
});

test("keeping work: the last keystrokes before the page goes are saved", async ({ page, server, context }) => {
  await openApp(page, server);
  const url = page.getByRole("textbox", { name: "URL" });
  const before = await url.inputValue();
  await url.click();
  await url.press("End");
  await url.pressSequentially("XY", { delay: 60 });
  await page.close();
  const again = await context.newPage();
  await openApp(again, server);
  await again.waitForFunction((expected) => document.querySelector("#request-url")?.value === expected, `${before}XY`, {
    timeout: 5_000,
  });
});
