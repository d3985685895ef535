// GraphQL in the browser against a loopback GraphQL server: a syntax error is
// marked before sending, "Fetch schema" runs the introspection query through
// the core, the query editor then completes fields, the schema browser lists
// the types, the query goes out with its variables, and the schema stays with
// the request across a reload.
import { startGraphqlServer } from "./graphqlServer.mjs";
import { expect, test } from "./harness.mjs";
import { openApp, settle, watchSaves } from "./sidebarSupport.mjs";
import { chooseOption, openWorkbench, sendButton, urlField } from "./viewerSupport.mjs";

async function typeInto(page, testId, text) {
  await page.getByTestId(testId).locator(".cm-content").click();
  await page.keyboard.press("ControlOrMeta+a");
  await page.keyboard.press("Delete");
  await page.keyboard.type(text);
}

test("graphql: marks, schema fetch, completion, browser and a query with variables", async ({
  page,
  server,
  errors,
}) => {
  const graphqlServer = await startGraphqlServer();
  try {
    watchSaves(page);
    await openWorkbench(page, server);
    await chooseOption(page, "Method", "POST");
    await urlField(page).fill(`${graphqlServer.base}/graphql`);
    await page.getByRole("tab", { name: /^Body/ }).click();
    await chooseOption(page, "Body type", "GraphQL");

    // With no schema yet, a query that breaks the grammar is marked as it is typed.
    await page.getByTestId("graphql-query").waitFor();
    await typeInto(page, "graphql-query", "{ user(id: ");
    await page.getByTestId("graphql-query").locator(".cm-lintRange-error").waitFor();

    const workers = [];
    page.on("worker", (worker) => workers.push(worker.url()));
    await page.getByRole("button", { name: "Fetch schema" }).click();
    await page
      .getByTestId("graphql-schema-state")
      .filter({ hasText: /^\d+ types$/ })
      .waitFor();
    expect(
      workers.some((url) => url.includes("schema.worker")),
      `the answer is read in a worker: ${workers}`,
    );
    const asked = graphqlServer.received.at(-1);
    expect(asked.method === "POST" && asked.body.includes("IntrospectionQuery"), "the introspection query went out");

    await page.getByRole("button", { name: "Schema", exact: true }).click();
    const browser = page.getByRole("region", { name: "Schema" });
    // Query is open first; the type of its field user opens User.
    await browser.getByText("users", { exact: true }).waitFor();
    await browser.getByTitle("Open User").first().click();
    await browser.getByText("friends", { exact: true }).waitFor();
    expect((await browser.getByRole("button", { expanded: true }).innerText()).startsWith("User"), "User is open");
    await browser.getByRole("textbox", { name: "Search the schema" }).fill("rename");
    await browser.getByRole("button", { name: /^Mutation/ }).waitFor();
    expect((await browser.getByRole("button", { name: /^User/ }).count()) === 0, "the search narrows the types");

    // The schema drives completion: the fields of User are offered inside user { }.
    await typeInto(page, "graphql-query", "query One($id: ID!) { user(id: $id) { em");
    const completions = page.locator(".cm-tooltip-autocomplete");
    await completions.getByText("email", { exact: true }).waitFor();
    // The editor ignores Enter for its first 75 ms, so a keystroke meant for the text never picks a completion.
    await page.waitForTimeout(150);
    await page.keyboard.press("Enter");
    await page.keyboard.type(" name } }");
    const query = await page.getByTestId("graphql-query").locator(".cm-content").innerText();
    expect(query.includes("user(id: $id) { email name } }"), `completed query ${query}`);

    await typeInto(page, "graphql-variables", '{"id": "1"');
    await page.getByText("The GraphQL variables are not valid JSON.").waitFor();
    await page.keyboard.type("}");
    await page.getByText("The GraphQL variables are not valid JSON.").waitFor({ state: "detached" });

    await sendButton(page).click();
    await page.getByTestId("response-status").filter({ hasText: "200" }).waitFor();
    const sent = graphqlServer.received.at(-1);
    expect(sent.contentType === "application/json", `type ${sent.contentType}`);
    expect(JSON.parse(sent.body).variables.id === "1", `body ${sent.body}`);
    await page.getByText('"ada@example.test"').first().waitFor();

    // The schema was kept with the draft: after a reload it is there without a fetch.
    const fetches = graphqlServer.received.length;
    await settle(page);
    await page.reload();
    await openApp(page, server);
    await page.getByRole("tab", { name: /^Body/ }).click();
    await page
      .getByTestId("graphql-schema-state")
      .filter({ hasText: /^\d+ types$/ })
      .waitFor();
    expect(graphqlServer.received.length === fetches, "nothing was fetched again");
  } finally {
    await graphqlServer.stop();
  }
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("graphql: an introspection answer that is not JSON is refused in plain words", async ({ page, server }) => {
  const graphqlServer = await startGraphqlServer();
  try {
    await openWorkbench(page, server);
    await urlField(page).fill(`${graphqlServer.base}/not-json`);
    await page.getByRole("tab", { name: /^Body/ }).click();
    await chooseOption(page, "Body type", "GraphQL");
    await page.getByRole("button", { name: "Fetch schema" }).click();
    await page.getByRole("alert").filter({ hasText: "The answer to the schema query is not JSON." }).waitFor();
    expect((await page.getByTestId("graphql-schema-state").count()) === 0, "no schema is shown");
  } finally {
    await graphqlServer.stop();
  }
});
