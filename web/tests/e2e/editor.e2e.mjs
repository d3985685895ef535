// Request editor journeys against the real core: variables, headers and a JSON
// body sent to a local server, cancelling, cURL paste and the code dialog.
import { expect, test } from "./harness.mjs";
import {
  chooseOption,
  closedPort,
  openWorkbench,
  pasteInto,
  sendButton,
  urlField,
  withTestServer,
} from "./viewerSupport.mjs";

test("editor: a URL with a sample variable, a header and a JSON body are sent; status, time, size and phases show", async ({
  page,
  server,
  errors,
}) => {
  await withTestServer(async (local) => {
    await openWorkbench(page, server);
    await chooseOption(page, "Method", "POST");
    await urlField(page).fill(`${local.base}/echo?from={{baseUrl}}`);
    // The sample environment defines baseUrl: no warning underline.
    expect((await page.getByTestId("url-mirror").locator("[data-missing]").count()) === 0, "baseUrl is known");

    await page.getByRole("tab", { name: /^Headers/ }).click();
    const headers = page.getByRole("table", { name: "Headers" });
    await headers.getByRole("textbox", { name: "Key" }).first().fill("X-Test");
    await headers.getByRole("textbox", { name: "Value" }).first().fill("yes");
    await page.getByRole("tab", { name: "Headers 1" }).waitFor();
    expect((await headers.getByRole("textbox", { name: "Key" }).count()) === 2, "a new empty last row");

    await page.getByRole("tab", { name: /^Body/ }).click();
    await chooseOption(page, "Body type", "json");
    const body = page.getByRole("textbox", { name: "Body" });
    await body.click();
    await page.keyboard.insertText('{"a":1}');
    await page.getByRole("tab", { name: "Body 1" }).waitFor();

    // Ctrl+Enter sends from the body without typing a line break into it: the bytes sent say so.
    await page.keyboard.press("Control+Enter");
    await page.getByTestId("response-status").filter({ hasText: "200" }).waitFor();
    const time = await page.getByTestId("response-time").textContent();
    expect(/^\d+ ms$/.test(time ?? ""), `time ${time}`);
    expect(/^\d+(\.\d)? (B|KB)$/.test((await page.getByTestId("response-size").textContent()) ?? ""), "size");

    await page.getByRole("tab", { name: "Raw" }).click();
    // Wrapped, the whole echo is drawn.
    await page.getByRole("button", { name: "Wrap lines" }).click();
    await page.waitForFunction(() => document.querySelector("[data-testid=line-view][data-wrap]") !== null);
    const echoed = JSON.parse((await page.getByTestId("line-view").textContent())?.replace(/^1/, "") ?? "{}");
    expect(echoed.method === "POST", `method ${echoed.method}`);
    // The query typed into the URL is a Params row, filled and encoded once on its way out.
    expect(echoed.url === "/echo?from=https%3A%2F%2Fjsonplaceholder.typicode.com", `url ${echoed.url}`);
    await page.getByRole("tab", { name: "Params 1" }).waitFor();
    expect(echoed.headers["x-test"] === "yes", "header sent");
    expect(echoed.body === '{"a":1}', `body ${echoed.body}`);
    expect((await body.textContent()) === '{"a":1}', "the body editor holds what was typed");
    expect((await page.getByRole("listbox").count()) === 0, "no list opened");

    await page.getByRole("button", { name: /^Timing details, \d+ ms$/ }).click();
    const panel = page.getByRole("dialog");
    await panel.getByText("Timing").waitFor();
    // The phases, in the waterfall; the hops and the Connection section follow it.
    const terms = await panel.getByRole("table", { name: "Timing" }).locator("th").allTextContents();
    expect(terms[0] === "Total" && terms.at(-1) === "Download" && terms.includes("Waiting"), `phases ${terms}`);
  });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("editor: hovering a reference in the URL field names it, measured in the field's own font", async ({
  page,
  server,
}) => {
  await openWorkbench(page, server);
  await urlField(page).fill("http://127.0.0.1:9/{{baseUrl}}/items/{{ nope }}/end");
  const tooltip = page.getByTestId("url-tooltip");
  const chipOf = async (reference) => {
    const box = await page.getByTestId("url-mirror").locator(`[data-reference="${reference}"]`).boundingBox();
    if (!box) throw new Error(`no chip for ${reference}`);
    return box;
  };
  for (const [reference, text] of [
    ["nope", "Unknown variable"],
    ["baseUrl", "https://jsonplaceholder.typicode.com"],
  ]) {
    const chip = await chipOf(reference);
    await page.mouse.move(chip.x + chip.width / 2, chip.y + chip.height / 2);
    await tooltip.filter({ hasText: text }).waitFor();
  }
  // Over the plain text between the two references there is none, and leaving the field hides it.
  const before = await chipOf("baseUrl");
  const after = await chipOf("nope");
  await page.mouse.move((before.x + before.width + after.x) / 2, after.y + after.height / 2);
  await tooltip.waitFor({ state: "detached" });
  await page.mouse.move(after.x + after.width / 2, after.y + after.height / 2);
  await tooltip.waitFor();
  await page.mouse.move(after.x, after.y + 400);
  await tooltip.waitFor({ state: "detached" });
});

test("editor: a slow request turns Send into Cancel after the pause, and Cancel leaves nothing sent", async ({
  page,
  server,
}) => {
  await withTestServer(async (local) => {
    await openWorkbench(page, server);
    await urlField(page).fill(`${local.base}/slow`);
    await sendButton(page).click();
    await page.getByText("Sending", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    // The pane says what happened and offers to send again.
    await page.getByTestId("response-error").filter({ hasText: "Cancelled." }).waitFor();
    await page.getByRole("button", { name: "Retry" }).waitFor();
    await page.getByRole("button", { name: "Send", exact: true }).waitFor();
    expect((await page.getByRole("button", { name: "Send options" }).isEnabled()) === true, "menu back on");
  });
});

test("editor: a 404 is an ordinary response and a closed port offers Retry", async ({ page, server }) => {
  await withTestServer(async (local) => {
    await openWorkbench(page, server);
    // Ctrl+T puts the cursor in the new tab's URL field; Enter there sends.
    await page.getByRole("heading", { name: "Collections" }).click();
    await page.keyboard.press("Control+t");
    await page.waitForFunction(() => document.activeElement?.id === "request-url");
    await page.keyboard.type(`${local.base}/missing`);
    await page.keyboard.press("Enter");
    await page.getByTestId("response-status").filter({ hasText: "404" }).waitFor();
    expect((await page.getByTestId("response-status").textContent()) === "404 Not Found", "404 status");
    await page.getByTestId("line-view").getByText("no such thing here").waitFor();

    const port = await closedPort();
    await urlField(page).fill(`http://127.0.0.1:${port}/`);
    await sendButton(page).click();
    const message = page.getByTestId("response-error");
    await message.waitFor();
    expect(((await message.textContent()) ?? "").startsWith("Could not connect to "), await message.textContent());
    await page.getByRole("button", { name: "Retry" }).click();
    await page.getByTestId("response-error").waitFor();
    expect((await page.getByTestId("response-summary").textContent()) === "Request failed", "summary");

    // The failed send is in the history with its error in place of a status.
    await page.getByRole("button", { name: "History" }).click();
    const failed = page.locator("[data-slot=history-row]").filter({ hasText: "Failed" });
    expect((await failed.count()) === 2, "both sends to the closed port are kept");
    await failed.first().getByRole("button").first().click();
    await page.getByTestId("response-error").filter({ hasText: "Could not connect to" }).waitFor();
  });
});

test("editor: a pasted cURL command fills the draft; a typed one shows the hint and imports on Enter", async ({
  page,
  server,
}) => {
  await openWorkbench(page, server);
  await pasteInto(
    urlField(page),
    "curl -X PUT 'https://api.test/items?limit=5' -H 'Accept: application/json' --data-raw '{\"x\":2}'",
  );
  // The query went to the Params table, which the URL field shows it from.
  await page.waitForFunction(() => document.querySelector("#request-url")?.value === "https://api.test/items?limit=5");
  expect((await page.getByRole("combobox", { name: "Method" }).textContent()) === "PUT", "method");
  await page.getByRole("tab", { name: "Params 1" }).waitFor();
  // The form type curl would label the raw text with is carried as a header of its own.
  await page.getByRole("tab", { name: "Headers 2" }).waitFor();
  await page.getByRole("tab", { name: "Body 1" }).waitFor();
  await page.getByText("Imported from cURL").waitFor();

  await urlField(page).fill("curl https://other.test/");
  await page.getByText("Looks like a cURL command. Press Enter to import.").waitFor();
  expect((await page.getByRole("button", { name: "Send", exact: true }).isDisabled()) === true, "Send off");
  await urlField(page).press("Enter");
  await page.waitForFunction(() => document.querySelector("#request-url")?.value === "https://other.test/");
  expect((await page.getByText("Looks like a cURL command.").count()) === 0, "hint gone");
});

test("editor: the Code dialog shows the request in four snippets", async ({ page, server }) => {
  await openWorkbench(page, server);
  await chooseOption(page, "Method", "POST");
  await urlField(page).fill("https://h.test/items");
  await page.getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: "Code" }).click();
  const dialog = page.getByRole("dialog", { name: "Code" });
  const expected = {
    cURL: "curl -g -X POST 'https://h.test/items'",
    fetch: 'await fetch("https://h.test/items", {',
    axios: "await axios({",
    Python: "import requests",
  };
  for (const [tab, start] of Object.entries(expected)) {
    await dialog.getByRole("tab", { name: tab, exact: true }).click();
    const text = (await dialog.getByTestId("snippet").filter({ visible: true }).textContent()) ?? "";
    expect(text.startsWith(start), `${tab}: ${text}`);
  }
});
