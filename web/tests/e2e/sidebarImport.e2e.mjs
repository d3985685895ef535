// Importing a Postman collection (chosen, dropped, pasted) and a Postman
// environment through the dialogs, against the real core.
import { expect, screenshots, test } from "./harness.mjs";
import { openApp, openImport, settle, withFile } from "./sidebarSupport.mjs";

const collection = {
  info: { name: "Shop API", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
  variable: [
    { key: "baseUrl", value: "https://shop.test" },
    { key: "apiKey", value: "k-123", type: "secret" },
  ],
  item: [
    {
      name: "Orders",
      item: [
        { name: "List orders", request: { method: "GET", url: "{{baseUrl}}/orders" } },
        {
          name: "Hawk login",
          request: { method: "POST", url: "{{baseUrl}}/login", auth: { type: "hawk" } },
        },
      ],
    },
    { name: "Health", request: { method: "GET", url: "{{baseUrl}}/health" } },
  ],
};

async function expectPreview(dialog) {
  const preview = dialog.getByTestId("import-preview");
  await preview.getByText("Postman collection v2.1").waitFor();
  await preview.getByText("3 requests, 1 folder, 2 variables in Shop API").waitFor();
  await preview.getByText("Secrets are encrypted and not shown here: apiKey.").waitFor();
  await preview.getByText("Hawk login: This auth type is not imported.").waitFor();
}

async function importAndFinish(page, dialog) {
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.getByText(/^Imported \d+ of \d+\.$/).waitFor();
  await dialog.getByText("Hawk login: This auth type is not imported.").waitFor();
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByTestId("collections-tree").getByRole("button", { name: "Shop API", exact: true }).waitFor();
}

test("sidebar import: a chosen Postman file is previewed and imported", async ({ page, server }) => {
  await openApp(page, server);
  const dialog = await openImport(page);
  await dialog.getByText("Drop a .json, .yaml, .har or .txt file").waitFor();
  const accept = await dialog.getByTestId("import-file").getAttribute("accept");
  expect(accept === ".json,.yaml,.yml,.har,.txt,application/json,text/yaml,text/plain", `accept: ${accept}`);
  await withFile("shop.postman_collection.json", JSON.stringify(collection), async (path) => {
    await dialog.getByTestId("import-file").setInputFiles(path);
    await dialog.getByText("shop.postman_collection.json").waitFor();
    expect(
      await dialog.getByRole("textbox", { name: "Paste" }).isDisabled(),
      "the paste area waits while a file is taken",
    );
    await expectPreview(dialog);
    await importAndFinish(page, dialog);
    const tree = page.getByTestId("collections-tree");
    for (const name of ["Orders", "GET List orders", "GET Health"])
      await tree.getByRole("button", { name, exact: true }).waitFor();
  });
  await settle(page);
  await page.reload();
  await openApp(page, server);
  await page.getByTestId("collections-tree").getByRole("button", { name: "Shop API", exact: true }).waitFor();
});

test("sidebar import: a dropped file, then pasted text with a debounced preview", async ({ page, server }) => {
  await openApp(page, server);
  const dialog = await openImport(page);
  const zone = dialog.getByTestId("import-drop-zone");
  const dropped = await page.evaluateHandle((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], "dropped.json", { type: "application/json" }));
    return transfer;
  }, JSON.stringify(collection));
  await zone.dispatchEvent("dragover", { dataTransfer: dropped });
  await zone.getByText("Drop to import").waitFor();
  await zone.dispatchEvent("drop", { dataTransfer: dropped });
  await dialog.getByText("dropped.json").waitFor();
  await expectPreview(dialog);

  // Removing the file brings back the (empty) paste area; pasting previews the text.
  await dialog.getByRole("button", { name: "Remove" }).click();
  await dialog.getByTestId("import-preview").waitFor({ state: "detached" });
  const paste = dialog.getByRole("textbox", { name: "Paste" });
  await paste.fill("curl https://api.test/items -H 'Accept: application/json'");
  await dialog.getByTestId("import-preview").getByText("cURL", { exact: true }).waitFor();
  await dialog.getByText("1 request in Imported cURL").waitFor();
  await paste.fill("this is neither");
  await dialog.getByText("This is not a Postman, OpenAPI, Swagger, Insomnia or HAR file, or a cURL command.").waitFor();
  expect(
    await dialog.getByRole("button", { name: "Import", exact: true }).isDisabled(),
    "a refusal leaves nothing to import",
  );
  await paste.fill(JSON.stringify(collection));
  await expectPreview(dialog);
  await importAndFinish(page, dialog);
});

test("sidebar import: a Postman environment file becomes the current environment", async ({ page, server }) => {
  await openApp(page, server);
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  await page.getByRole("button", { name: "Import", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Import environment" });
  await dialog.getByText("Postman environment JSON. Secret values stay secret.").waitFor();

  // A collection pasted here is refused, and the text stays for correcting.
  const area = dialog.getByRole("textbox", { name: "Or paste the file" });
  await area.fill(JSON.stringify(collection));
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.getByText("This file is not a Postman environment.").waitFor();

  const environment = {
    name: "  Production EU ",
    values: [
      { key: "baseUrl", value: "https://eu.shop.test", type: "default", enabled: true },
      { key: "token", value: "t-999", type: "secret", enabled: true },
    ],
  };
  await withFile("prod.postman_environment.json", JSON.stringify(environment), async (path) => {
    await dialog.getByLabel("Environment file").setInputFiles(path);
    await page.waitForFunction(() =>
      [...document.querySelectorAll("textarea")].some((area) => area.value.includes("Production EU")),
    );
  });
  await dialog.getByText("prod.postman_environment.json").waitFor();
  await screenshots(page, "import-environment");
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("heading", { name: "Production EU" }).waitFor();
  const badge = page
    .getByRole("combobox", { name: "Environment", exact: true })
    .locator('[data-slot="environment-badge"]');
  expect((await badge.innerText()) === "PE", "the badge reads PE");
  const colour = await badge.evaluate((element) => getComputedStyle(element).backgroundColor);
  expect(colour === "rgb(185, 28, 28)", `the badge is red: ${colour}`);
  const token = page
    .locator('[data-slot="variable-row"]')
    .filter({ has: page.getByRole("checkbox", { name: "Enable token" }) });
  expect(!(await token.innerText()).includes("t-999"), "the secret value is not shown");
});
