// Journeys through the sidebar against the real core: the tree and its
// dialogs, persistence across a reload, history, environments and secrets.
import { expect, screenshots, test } from "./harness.mjs";
import { openApp, settle, startTarget } from "./sidebarSupport.mjs";

const tree = (page) => page.getByTestId("collections-tree");

async function nameDialog(page, title, name, confirm = "Create") {
  const dialog = page.getByRole("dialog", { name: title });
  await dialog.getByRole("textbox", { name: "Name" }).fill(name);
  await dialog.getByRole("button", { name: confirm }).click();
  await dialog.waitFor({ state: "detached" });
}

async function rowAction(page, name, item) {
  await tree(page)
    .getByRole("button", { name: `Actions for ${name}`, exact: true })
    .first()
    .click();
  await page.getByRole("menuitem", { name: item, exact: true }).click();
}

test("sidebar: collections, folders and requests are made, renamed, copied, deleted and survive a reload", async ({
  page,
  server,
  errors,
}) => {
  await openApp(page, server);
  // A collection, through "Create new".
  await page.getByRole("button", { name: "New", exact: true }).click();
  await page.getByRole("dialog", { name: "Create new" }).getByRole("button", { name: "Collection" }).click();
  await nameDialog(page, "New collection", "  Shop  ");
  await tree(page).getByRole("button", { name: "Shop", exact: true }).waitFor();

  // A folder inside it, from its menu.
  await rowAction(page, "Shop", "New folder");
  await nameDialog(page, "New folder", "Orders");
  await tree(page).getByRole("button", { name: "Orders", exact: true }).waitFor();

  // A request, saved into the folder chosen in the save dialog; typing starts in its URL field.
  await page.getByRole("button", { name: "New", exact: true }).click();
  await page.getByRole("dialog", { name: "Create new" }).getByRole("button", { name: "Request" }).click();
  await page.waitForFunction(() => document.activeElement?.id === "request-url");
  await page.keyboard.type("https://shop.test/orders");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  const save = page.getByRole("dialog", { name: "Save request" });
  const saveName = save.getByRole("textbox", { name: "Name", exact: true });
  expect((await saveName.inputValue()) === "GET /orders", "the name starts from the method and path");
  await save.getByRole("option", { name: "Orders" }).click();
  await screenshots(page, "save-dialog");
  await save.getByRole("button", { name: "Save", exact: true }).click();
  await save.waitFor({ state: "detached" });
  await tree(page).getByRole("button", { name: "Actions for GET /orders", exact: true }).waitFor();
  // It went into the folder: folding the folder hides it.
  await tree(page).getByRole("button", { name: "Orders", exact: true }).click();
  await tree(page).getByRole("button", { name: "Actions for GET /orders", exact: true }).waitFor({ state: "detached" });
  await tree(page).getByRole("button", { name: "Orders", exact: true }).click();

  // A request renames with F2, a collection with a double click.
  await tree(page).getByRole("button", { name: "GET /orders", exact: true }).focus();
  await page.keyboard.press("F2");
  await nameDialog(page, "Rename request", "List orders", "Rename");
  await page.getByRole("button", { name: "Close List orders" }).waitFor();
  await tree(page).getByRole("button", { name: "Shop", exact: true }).dblclick();
  await nameDialog(page, "Rename collection", "Store", "Rename");
  // The double click's first press folded the collection, as a press does.
  await tree(page).getByRole("button", { name: "Store", exact: true, expanded: false }).click();
  await tree(page).getByRole("button", { name: "Orders", exact: true }).waitFor();

  // Rename and duplicate the folder; duplicate the request.
  await rowAction(page, "Orders", "Rename");
  const rename = page.getByRole("dialog", { name: "Rename folder" });
  expect(
    (await rename.getByRole("textbox", { name: "Name" }).inputValue()) === "Orders",
    "rename starts from the name",
  );
  await nameDialog(page, "Rename folder", "Purchases", "Rename");
  await rowAction(page, "Purchases", "Duplicate");
  await tree(page).getByRole("button", { name: "Purchases copy", exact: true }).waitFor();
  await rowAction(page, "List orders", "Duplicate");
  await tree(page).getByRole("button", { name: "Actions for List orders copy", exact: true }).first().waitFor();

  // A sample request dragged into the folder lands there; Undo puts it back.
  const rowNames = () => tree(page).locator("[data-slot=tree-row]").allTextContents();
  const before = await rowNames();
  await tree(page)
    .getByRole("button", { name: "GET List users", exact: true })
    .dragTo(tree(page).getByRole("button", { name: "Purchases", exact: true }));
  const moved = page.getByText("Moved List users to Store / Purchases");
  await moved.waitFor();
  const after = await rowNames();
  const at = (names, name) => names.findIndex((text) => text.endsWith(name));
  expect(at(after, "List users") > at(after, "Purchases"), `moved into the folder: ${after.join(" | ")}`);
  expect(at(after, "List users") < at(after, "Getting started"), "before the next collection");
  await page.getByRole("button", { name: "Undo" }).click();
  await page.waitForFunction(
    (names) =>
      JSON.stringify([...document.querySelectorAll("[data-slot=tree-row]")].map((row) => row.textContent)) === names,
    JSON.stringify(before),
  );

  // Move to… takes the same picker: the copy goes to the top of the collection.
  await rowAction(page, "List orders copy", "Move to…");
  const move = page.getByRole("dialog", { name: "Move List orders copy" });
  await move.getByRole("option", { name: "Store" }).click();
  await screenshots(page, "move-dialog");
  await move.getByRole("button", { name: "Move", exact: true }).click();
  await page.getByText("Moved List orders copy to Store").waitFor();

  // Delete asks first; Cancel keeps, Delete removes.
  await rowAction(page, "Purchases copy", "Delete");
  const confirm = page.getByRole("alertdialog", { name: "Delete Purchases copy?" });
  await confirm.getByText("This cannot be undone.").waitFor();
  await confirm.getByRole("button", { name: "Cancel" }).click();
  await tree(page).getByRole("button", { name: "Purchases copy", exact: true }).waitFor();
  await rowAction(page, "Purchases copy", "Delete");
  await page
    .getByRole("alertdialog", { name: "Delete Purchases copy?" })
    .getByRole("button", { name: "Delete" })
    .click();
  await tree(page).getByRole("button", { name: "Purchases copy", exact: true }).waitFor({ state: "detached" });

  // Collapsing the collection hides its rows.
  await tree(page).getByRole("button", { name: "Store", exact: true }).click();
  await tree(page).getByRole("button", { name: "Purchases", exact: true }).waitFor({ state: "detached" });
  await tree(page).getByRole("button", { name: "Store", exact: true }).click();

  await settle(page);
  await page.reload();
  await openApp(page, server);
  for (const name of ["Store", "Purchases"]) await tree(page).getByRole("button", { name, exact: true }).waitFor();
  await tree(page).getByRole("button", { name: "Actions for List orders copy", exact: true }).first().waitFor();
  expect(
    (await tree(page).getByRole("button", { name: "Purchases copy", exact: true }).count()) === 0,
    "deleted folder is back",
  );

  // Quick open finds the folder by name, shows where it is, and opening it unfolds and selects it in the tree.
  await tree(page).getByRole("button", { name: "Store", exact: true }).click();
  await tree(page).getByRole("button", { name: "Purchases", exact: true }).waitFor({ state: "detached" });
  await page.keyboard.press("Control+k");
  await page.getByPlaceholder("Search collections and requests").fill("purchases");
  await page.getByRole("option", { name: "Purchases Store" }).waitFor();
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.activeElement?.closest("[data-row-id]")?.textContent === "Purchases");
  await page.keyboard.press("F2");
  await page.getByRole("dialog", { name: "Rename folder" }).waitFor();
  await page.keyboard.press("Escape");
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("sidebar: history lists sends by day, searches by words and opens an entry", async ({ page, server }) => {
  const target = await startTarget();
  try {
    await openApp(page, server);
    const url = page.getByRole("textbox", { name: "URL" });
    for (const path of ["/found", "/missing"]) {
      await page.getByRole("button", { name: "New tab" }).click();
      await url.fill(`${target.base}${path}`);
      await page.getByRole("button", { name: "Send", exact: true }).click();
      await page
        .getByText(path === "/found" ? "200" : "404", { exact: true })
        .first()
        .waitFor();
    }
    await page.getByRole("button", { name: "History", exact: true }).click();
    const list = page.getByTestId("history-list");
    await list.getByText("Today").waitFor();
    await list.getByText("/missing").waitFor();
    const host = target.base.replace("http://", "");
    expect((await list.getByText(host).count()) === 2, "the host is shown beside each path");

    const search = page.getByRole("searchbox", { name: "Search history" });
    await search.fill("get 404");
    await list.getByText("/found").waitFor({ state: "detached" });
    await list.getByText("/missing").waitFor();
    await search.fill("delete");
    await page.getByText("Nothing matches.").waitFor();
    await search.press("Escape");
    await list.getByText("/found").waitFor();

    await list.getByRole("button", { name: /\/found/ }).click();
    await page.waitForFunction(
      (expected) => [...document.querySelectorAll("input")].some((input) => input.value === expected),
      `${target.base}/found`,
    );

    // On a wide window the remove button shows while the row is pointed at.
    await list.getByRole("button", { name: /\/missing/ }).hover();
    await list.getByRole("button", { name: "Remove GET /missing from history" }).click();
    await list.getByText("/missing").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Clear", exact: true }).click();
    await page.getByRole("alertdialog", { name: "Clear all history?" }).getByRole("button", { name: "Clear" }).click();
    await page.getByText("No history yet. Requests you send show up here.").waitFor();
  } finally {
    await target.close();
  }
});

test("sidebar: environments switch from the title bar and the status bar", async ({ page, server }) => {
  await openApp(page, server);
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  await page.getByRole("button", { name: "New", exact: true }).click();
  await nameDialog(page, "New environment", "Staging");
  await page.getByRole("heading", { name: "Staging" }).waitFor();

  const titleBar = page.getByRole("combobox", { name: "Environment", exact: true });
  await titleBar.click();
  await page.getByRole("option", { name: /Getting started/ }).click();
  await page.getByRole("heading", { name: "Getting started" }).waitFor();

  const statusBar = page.getByRole("combobox", { name: "Switch environment" });
  await statusBar.click();
  await page.getByRole("option", { name: /Staging/ }).click();
  await page.getByRole("heading", { name: "Staging" }).waitFor();
  expect((await titleBar.innerText()).includes("Staging"), "the title bar follows the status bar");

  // The environments list highlights and switches too.
  await page
    .getByRole("region", { name: "Environments" })
    .getByRole("button", { name: /Getting started/ })
    .click();
  await page.getByRole("heading", { name: "Getting started" }).waitFor();

  // Rename and delete from the editor, with confirmation.
  await page.getByRole("button", { name: "Rename", exact: true }).click();
  await nameDialog(page, "Rename environment", "Sandbox", "Rename");
  await page.getByRole("heading", { name: "Sandbox" }).waitFor();
  await page.getByRole("button", { name: "Delete", exact: true }).click();
  const confirm = page.getByRole("alertdialog", { name: "Delete Sandbox?" });
  await confirm.getByText("Variables in this environment are removed. Saved secrets are deleted with it.").waitFor();
  await confirm.getByRole("button", { name: "Delete" }).click();
  await page.getByRole("heading", { name: "Staging" }).waitFor();
});

test("sidebar: a secret variable is masked, revealed, and hidden again by switching mode", async ({ page, server }) => {
  await openApp(page, server);
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  // The environment's rows; the Globals below have their own.
  const rows = page.locator('[data-slot="environment-editor"] [data-slot="variable-row"]');
  const last = rows.last();
  await last.getByRole("textbox", { name: "Key" }).fill("apiToken");
  const row = rows.filter({ has: page.getByRole("checkbox", { name: "Enable apiToken" }) });
  await row.getByRole("textbox", { name: "Value" }).fill("s3cret-value");
  await row.getByRole("checkbox", { name: "Secret apiToken" }).click();
  // Ticked with a value: it now carries edit state and is edited through the secret field.
  const field = row.locator('[data-slot="secret-field"] input');
  expect((await field.getAttribute("type")) === "password", "the secret is typed into a password field");
  await field.fill("n3w-secret");
  await settle(page);
  await page.reload();
  await openApp(page, server);
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  const stored = rows.filter({ has: page.getByRole("checkbox", { name: "Enable apiToken" }) });
  await stored.waitFor();
  const shown = await stored.innerText();
  expect(!shown.includes("n3w-secret"), "a stored secret is not shown after a reload");

  // The quick look masks it too.
  await page.getByRole("button", { name: "Quick look at variables" }).click();
  await page.getByText("••••").first().waitFor();
  await page.keyboard.press("Escape");

  // Reveal it through its own control, then leave the mode: it is hidden again.
  const reveal = stored.getByRole("button", { name: "Reveal secret" });
  await reveal.click();
  await stored.getByRole("button", { name: "Hide secret" }).waitFor();
  await page.waitForFunction(() =>
    [...document.querySelectorAll('[data-slot="variable-row"] input')].some((input) => input.value === "n3w-secret"),
  );
  await page.getByRole("button", { name: "Collections", exact: true }).click();
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  const again = page
    .locator('[data-slot="variable-row"]')
    .filter({ has: page.getByRole("checkbox", { name: "Enable apiToken" }) });
  await again.getByRole("button", { name: "Reveal secret" }).waitFor();
});

test("sidebar: quick open finds a request by part of its name and opens it", async ({ page, server }) => {
  await openApp(page, server);
  await page.keyboard.press("Control+k");
  const input = page.getByPlaceholder("Search collections and requests");
  await input.waitFor();
  await page.getByRole("option", { name: "New request" }).waitFor();
  await page.getByRole("option", { name: "Import (Postman, OpenAPI, Insomnia, HAR, cURL)" }).waitFor();
  await input.fill("xyzzy-nothing");
  await page.getByText("No matches.").waitFor();
  await input.fill("a post");
  await page
    .getByRole("option", { name: /Create a post/ })
    .first()
    .waitFor();
  await input.fill("get a po");
  await page.keyboard.press("Enter");
  await input.waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Close Get a post" }).waitFor();
  // Ctrl+K opens and closes again.
  await page.keyboard.press("Control+k");
  await input.waitFor();
  await page.keyboard.press("Control+k");
  await input.waitFor({ state: "detached" });
});
