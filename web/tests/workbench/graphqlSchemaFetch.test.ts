// "Fetch schema" through the real core against a loopback GraphQL server: the
// introspection query goes out with the request's method, auth and headers,
// and the schema comes back as SDL the query editor can build on.
import { buildSchema } from "graphql";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { RequestDraft } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { fetchSchema } from "../../src/workbench/graphqlSchema";
import { type GraphqlServer, startGraphqlServer } from "../e2e/graphqlServer.mjs";
import { Core } from "../interchange/wire";

const core = new Core();
let server: GraphqlServer;

beforeAll(async () => {
  [server] = await Promise.all([startGraphqlServer(), core.start()]);
});

afterAll(async () => {
  await Promise.all([server.stop(), core.stop()]);
});

function draft(path: string, fields: Partial<RequestDraft> = {}): RequestDraft {
  return {
    ...blankDraft("col_1", 1),
    method: "POST",
    url: `${server.base}${path}`,
    body: { mode: "graphql", content: "{ users { name } }", graphql: { variables: "", operationName: "" } },
    ...fields,
  };
}

const fetchFor = (request: RequestDraft) =>
  fetchSchema(request, [], new AbortController().signal, (prepared) => core.call("Send", [prepared]));

describe("fetching a schema through the engine", () => {
  test("a POST gets the schema, which builds with its types and fields", async () => {
    const outcome = await fetchFor(draft("/graphql"));
    if (outcome.kind !== "schema") throw new Error(JSON.stringify(outcome));
    const schema = buildSchema(outcome.sdl);
    expect(Object.keys(schema.getQueryType()?.getFields() ?? {})).toEqual(["user", "users", "echo"]);
    expect(schema.getType("User")?.description).toBe("Someone the server knows.");
    const sent = server.received.at(-1);
    expect(sent?.method).toBe("POST");
    expect(sent?.contentType).toBe("application/json");
    expect(JSON.parse(sent?.body ?? "{}").operationName).toBe("IntrospectionQuery");
  });

  test("the request's auth goes along, and a GET request asks by query parameters", async () => {
    const auth = { type: "bearer", token: "t0k", hasValue: true, secretEdit: "keep" } as const;
    const outcome = await fetchFor(draft("/secure/graphql", { method: "GET", auth }));
    expect(outcome.kind).toBe("schema");
    const sent = server.received.at(-1);
    expect(sent?.authorization).toBe("Bearer t0k");
    expect(sent?.method).toBe("GET");
    expect(sent?.path).toMatch(/^\/secure\/graphql\?query=query%20IntrospectionQuery%7B__schema%7B/);
  });

  test.each([
    ["without the token", "/secure/graphql", "The server refused the schema query: Not signed in."],
    ["from a page that is not JSON", "/not-json", "The answer to the schema query is not JSON."],
    ["from a path with no server", "/nothing", "The answer to the schema query is not JSON (status 404)."],
  ])("a fetch %s fails in plain words", async (_name, path, message) => {
    expect(await fetchFor(draft(path))).toEqual({ kind: "failed", message });
  });
});
