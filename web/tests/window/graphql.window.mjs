// GraphQL in the real window: the GraphQL editor's code loads under the app's
// content policy, "Fetch schema" goes through the window's bridge and engine,
// and the query is posted as JSON to a loopback GraphQL server.
import assert from "node:assert/strict";
import { startGraphqlServer } from "../e2e/graphqlServer.mjs";
import { test } from "./harness.mjs";
import { ELEMENT, fill, get, press, until, waitForWorkbench } from "./ui.mjs";

test("graphql: a schema fetched through the window's bridge, then a query sent", async ({ session }) => {
  const server = await startGraphqlServer();
  try {
    await waitForWorkbench(session);
    await press(session, "button", "New tab");
    await until(session, `return document.querySelector("#request-url")?.value === "";`, [], 5_000, "a new tab");
    await press(session, "combobox", "Method");
    await press(session, "option", "POST");
    await fill(session, await get(session, "textbox", "URL"), `${server.base}/graphql`);
    await press(session, "tab", /^Body/);
    await press(session, "combobox", "Body type");
    await press(session, "option", "GraphQL");
    await press(session, "button", "Fetch schema");
    await get(session, "[data-testid=graphql-schema-state]", null, { text: "types" }, 15_000);
    assert.ok(
      server.received.some((request) => request.body.includes("IntrospectionQuery")),
      "introspection sent",
    );

    const query = await press(session, "textbox", "Query");
    await session.command("POST", `/element/${query[ELEMENT]}/value`, { text: '{ echo(text: "hi") }' });
    await press(session, "button", "Send");
    await until(
      session,
      `return document.querySelector("[data-testid=response-status]")?.textContent.includes("200");`,
      [],
      15_000,
      "status 200",
    );
    const sent = server.received.at(-1);
    assert.equal(sent.contentType, "application/json");
    assert.deepEqual(JSON.parse(sent.body), { query: '{ echo(text: "hi") }' });
  } finally {
    await server.stop();
  }
});
