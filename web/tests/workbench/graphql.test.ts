// GraphQL bodies on the wire, and the answers a schema fetch may get.
import { describe, expect, test } from "vitest";
import { withBodyMode } from "../../src/model/body";
import type { KeyValueRow, RequestBody, RequestDraft } from "../../src/model/documents";
import { VARIABLES_NOT_JSON, VARIABLES_NOT_OBJECT } from "../../src/model/graphql";
import { blankDraft, historySnapshotOf } from "../../src/workbench/drafts";
import { SCHEMA_MISSING, schemaFromResponse } from "../../src/workbench/graphqlSchema";
import { prepareRequest } from "../../src/workbench/prepare";
import { environment, variable } from "./fixtures";

const row = (key: string, value: string): KeyValueRow => ({ key, value, enabled: true });

function graphqlBody(query: string, variables = "", operationName = ""): RequestBody {
  return { mode: "graphql", content: query, graphql: { variables, operationName, schema: "type Query { a: Int }" } };
}

function draft(fields: Partial<RequestDraft>): RequestDraft {
  return { ...blankDraft("col_1", 1), method: "POST", url: "http://127.0.0.1/graphql", ...fields };
}

describe("a GraphQL body on the wire", () => {
  const env = environment("env", [variable("id", "42"), variable("op", "One")]);

  test("a POST carries the JSON object, variables as typed and filled, with a JSON type", () => {
    const prepared = prepareRequest(
      draft({
        body: graphqlBody(
          "query One($id: ID!) { user(id: $id) { name } }",
          ' {"id": {{id}}, "n": 12345678901234567890}\n',
          "{{op}}",
        ),
      }),
      [env],
    );
    expect(prepared).toEqual({
      ok: true,
      value: {
        method: "POST",
        url: "http://127.0.0.1/graphql",
        headers: [{ name: "Content-Type", value: "application/json" }],
        // The big number reaches the server as written, not rounded through a double.
        body: '{"query":"query One($id: ID!) { user(id: $id) { name } }","variables":{"id": 42, "n": 12345678901234567890},"operationName":"One"}',
        hasSecrets: false,
      },
    });
  });

  test("blank variables and operation name are left out; the user's own type is kept", () => {
    const prepared = prepareRequest(
      draft({ headers: [row("content-type", "application/graphql+json")], body: graphqlBody("{ a }", "  ") }),
      [],
    );
    expect(prepared.ok && prepared.value.body).toBe('{"query":"{ a }"}');
    expect(prepared.ok && prepared.value.headers).toEqual([
      { name: "content-type", value: "application/graphql+json" },
    ]);
  });

  test("a GET carries query, variables and operationName, braces escaped, after the other parameters, and no body", () => {
    const prepared = prepareRequest(
      draft({
        method: "GET",
        params: [row("x", "1")],
        body: graphqlBody("{ user(id: $id) { name } }", '{"id": "a b"}', "One"),
        auth: { type: "apikey", key: "key", value: "k", in: "query", hasValue: true, secretEdit: "keep" },
      }),
      [],
    );
    expect(prepared.ok && prepared.value).toMatchObject({
      url: "http://127.0.0.1/graphql?x=1&key=k&query=%7B%20user(id%3A%20%24id)%20%7B%20name%20%7D%20%7D&variables=%7B%22id%22%3A%20%22a%20b%22%7D&operationName=One",
      headers: [],
      body: null,
    });
  });

  test.each([
    ["not JSON", "{id: 1}", VARIABLES_NOT_JSON],
    ["a list", "[1]", VARIABLES_NOT_OBJECT],
    ["null", "null", VARIABLES_NOT_OBJECT],
    ["JSON only once filled is fine", '{"id": {{id}}}', null],
  ])("variables that are %s", (_name, variables, message) => {
    const prepared = prepareRequest(draft({ body: graphqlBody("{ a }", variables) }), [env]);
    expect(prepared.ok ? null : prepared.message).toBe(message);
  });

  test("the history keeps the variables and the operation name, never the schema", () => {
    const snapshot = historySnapshotOf(draft({ body: graphqlBody("{ a }", '{"v": 1}', "A") }));
    expect(snapshot.body).toEqual({
      mode: "graphql",
      content: "{ a }",
      graphql: { variables: '{"v": 1}', operationName: "A" },
    });
  });
});

describe("changing to and from the GraphQL mode", () => {
  test.each<[string, RequestBody, RequestBody["mode"], RequestBody]>([
    [
      "a JSON GraphQL request is read into its parts",
      { mode: "json", content: '{"query":"{ a }","variables":{"id":1},"operationName":"A"}' },
      "graphql",
      { mode: "graphql", content: "{ a }", graphql: { variables: '{\n  "id": 1\n}', operationName: "A" } },
    ],
    [
      "any other text becomes the query",
      { mode: "raw", content: "{ a }" },
      "graphql",
      { mode: "graphql", content: "{ a }", graphql: { variables: "", operationName: "" } },
    ],
    [
      "to json shows the JSON it sends",
      graphqlBody("{\n  a\n}", '{"id": 1}', "A"),
      "json",
      { mode: "json", content: '{\n  "query": "{\\n  a\\n}",\n  "variables": {"id": 1},\n  "operationName": "A"\n}' },
    ],
    ["to raw keeps the query alone", graphqlBody("{ a }", '{"id": 1}'), "raw", { mode: "raw", content: "{ a }" }],
  ])("%s", (_name, body, mode, expected) => {
    expect(withBodyMode(body, mode)).toEqual(expected);
  });

  test("the JSON a GraphQL body turns into parses to what it sends", () => {
    const json = withBodyMode(graphqlBody('{ a(t: "x\\ny") }', '{"id": [1, 2]}', "A"), "json");
    expect(JSON.parse(json.content)).toEqual({
      query: '{ a(t: "x\\ny") }',
      variables: { id: [1, 2] },
      operationName: "A",
    });
  });
});

describe("reading a schema from the introspection answer", () => {
  const ok = (body: string, status = 200) => ({ status, body, encoding: "utf-8" as const });

  test.each([
    ["an HTML page", ok("<html>Sign in</html>"), "The answer to the schema query is not JSON."],
    ["an error page", ok("Bad Gateway", 502), "The answer to the schema query is not JSON (status 502)."],
    [
      "binary data",
      { status: 200, body: "AAEC", encoding: "base64" as const },
      "The answer to the schema query is not JSON.",
    ],
    ["an empty body", ok(""), "The answer to the schema query is not JSON."],
    [
      "a refusal",
      ok('{"errors":[{"message":"Introspection is disabled"}]}'),
      "The server refused the schema query: Introspection is disabled.",
    ],
    ["data without a schema", ok('{"data":{}}'), SCHEMA_MISSING],
    ["a JSON list", ok("[1]"), SCHEMA_MISSING],
    ["a damaged schema", ok('{"data":{"__schema":{"types":"no"}}}'), /^The schema could not be read: /],
  ])("%s is refused in plain words", (_name, response, message) => {
    const outcome = schemaFromResponse(response);
    expect(outcome.kind).toBe("failed");
    if (outcome.kind === "failed") expect(outcome.message).toMatch(message);
  });
});
