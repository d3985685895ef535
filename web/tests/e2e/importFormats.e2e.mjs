// Importing the other formats through the dialog against the real core: a
// large API description read off the page's thread (the longest main-thread
// task is printed, not asserted), and a HAR recording whose responses open
// from the history as they were received.
import { expect, test } from "./harness.mjs";
import { busiest, openApp, openImport, settle, withFile } from "./sidebarSupport.mjs";

/** An OpenAPI document in YAML with 2,000 operations in 20 tags. */
function largeDescription() {
  const lines = [
    "openapi: 3.0.3",
    "info: {title: Large API, version: '1'}",
    "servers: [{url: 'https://api.test/v1'}]",
    "paths:",
  ];
  for (let path = 0; path < 500; path += 1) {
    lines.push(`  /areas/${path % 20}/items${path}/{itemId}:`);
    lines.push("    parameters: [{name: itemId, in: path, required: true, schema: {type: integer, example: 1}}]");
    for (const method of ["get", "post", "put", "delete"]) {
      lines.push(`    ${method}:`, `      tags: [area${path % 20}]`, `      summary: ${method} item ${path}`);
      lines.push("      parameters: [{name: page, in: query, schema: {type: integer, default: 1}}]");
      if (method === "post" || method === "put") {
        lines.push("      requestBody: {content: {application/json: {schema: {$ref: '#/components/schemas/Item'}}}}");
      }
      lines.push("      responses: {'200': {description: ok}}");
    }
  }
  lines.push("components:", "  schemas:", "    Item:", "      type: object");
  lines.push(
    "      properties: {id: {type: integer}, name: {type: string}, next: {$ref: '#/components/schemas/Item'}}",
  );
  return `${lines.join("\n")}\n`;
}

function recording() {
  const entry = (url, status, text, started) => ({
    startedDateTime: started,
    time: 42,
    request: { method: "GET", url, httpVersion: "HTTP/2", headers: [{ name: ":authority", value: "shop.test" }] },
    response: {
      status,
      headers: [{ name: "content-type", value: "application/json" }],
      content: { size: text.length, mimeType: "application/json", text },
    },
    timings: { dns: 2, connect: 10, ssl: 5, send: 0, wait: 20, receive: 10 },
  });
  return JSON.stringify({
    log: {
      version: "1.2",
      pages: [{ title: "Shop recording" }],
      entries: [
        entry("https://shop.test/cart", 201, '{"recorded":"cart"}', "2026-03-01T10:00:00.000Z"),
        entry("https://api.shop.test/me", 200, '{"recorded":"me"}', "2026-03-01T10:00:01.000Z"),
      ],
    },
  });
}

test("import: a 2,000-operation OpenAPI file is previewed and imported off the page's thread", async ({
  page,
  server,
}) => {
  await openApp(page, server);
  const dialog = await openImport(page);
  const figures = {};
  await withFile("large.yaml", largeDescription(), async (path) => {
    figures.preview = await busiest(page, async () => {
      await dialog.getByTestId("import-file").setInputFiles(path);
      await dialog.getByText("OpenAPI 3.0.3 · 2000 operations").waitFor({ timeout: 20_000 });
    });
    await dialog.getByText("2000 requests, 20 folders, 2 variables in Large API").waitFor();
    figures.apply = await busiest(page, async () => {
      await dialog.getByRole("button", { name: "Import", exact: true }).click();
      await dialog.getByText("Imported 2023 of 2023.").waitFor({ timeout: 20_000 });
    });
  });
  await dialog.getByRole("button", { name: "Done" }).click();
  const tree = page.getByTestId("collections-tree");
  await tree.getByRole("button", { name: "Large API", exact: true }).waitFor();
  await tree.getByRole("button", { name: "area0", exact: true }).waitFor();
  console.log(`  longest main-thread task: preview ${figures.preview} ms, import ${figures.apply} ms`);
  await settle(page);
});

test("import: a HAR recording's responses open from the history as recorded", async ({ page, server }) => {
  await openApp(page, server);
  const dialog = await openImport(page);
  await dialog.getByRole("textbox", { name: "Paste" }).fill(recording());
  const preview = dialog.getByTestId("import-preview");
  await preview.getByText("HAR 1.2 · 2 entries").waitFor();
  await preview.getByText("2 requests, 2 folders in Shop recording; 2 recorded responses in the history").waitFor();
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  await dialog.getByText("Imported 5 of 5.").waitFor();
  await dialog.getByRole("button", { name: "Done" }).click();
  await page.getByTestId("collections-tree").getByRole("button", { name: "shop.test", exact: true }).waitFor();

  await page.getByRole("button", { name: "History", exact: true }).click();
  const history = page.getByTestId("history-list");
  await history.getByText("/cart").click();
  expect((await page.getByTestId("response-status").innerText()).includes("201"), "the recorded status shows");
  await page.getByText('"recorded"').first().waitFor();
  await settle(page);
  await page.reload();
  await openApp(page, server);
  await page.getByRole("button", { name: "History", exact: true }).click();
  await page.getByTestId("history-list").getByText("/me").waitFor();
});
