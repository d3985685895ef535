// Small workspaces for the export, round-trip and snippet tests.
import { withFormRows } from "../../src/model/body";
import type {
  Auth,
  Collection,
  CollectionFolder,
  Environment,
  KeyValueRow,
  RequestBody,
  SavedRequest,
} from "../../src/model/documents";
import { initialState, type WorkbenchState } from "../../src/workbench/state";

export const row = (key: string, value: string, extra: Partial<KeyValueRow> = {}): KeyValueRow => ({
  key,
  value,
  enabled: true,
  ...extra,
});

let counter = 0;

export function request(overrides: Partial<SavedRequest> = {}): SavedRequest {
  counter += 1;
  return {
    id: `req_${counter}`,
    collectionId: "col_1",
    folderId: null,
    name: `Request ${counter}`,
    method: "GET",
    url: "https://h.test/items",
    params: [],
    headers: [],
    body: { mode: "none", content: "" },
    auth: { type: "none" },
    sortKey: `k${String(counter).padStart(4, "0")}`,
    formatVersion: 1,
    ...overrides,
  };
}

export function collection(overrides: Partial<Collection> = {}): Collection {
  return { id: "col_1", workspaceId: "guest", name: "Shop", variables: [], ...overrides };
}

export function folder(id: string, parentId: string | null, name: string, sortKey = "a"): CollectionFolder {
  return { id, collectionId: "col_1", parentId, name, sortKey };
}

const set = { hasValue: true, secretEdit: "set" } as const;

export const auths = {
  none: { type: "none" },
  bearer: { type: "bearer", token: "literal-token", ...set },
  bearerReference: { type: "bearer", token: " {{tok}} ", ...set },
  basic: { type: "basic", username: "alice", password: "pw", ...set },
  basicReference: { type: "basic", username: "bob", password: "{{pass}}", ...set },
  apikeyHeader: { type: "apikey", key: "X-Key", value: "k", in: "header", ...set },
  apikeyQuery: { type: "apikey", key: "api_key", value: "{{apiKey}}", in: "query", ...set },
} satisfies Record<string, Auth>;

export const bodies = {
  none: { mode: "none", content: "" },
  json: { mode: "json", content: '{"a":[1,2],"b":"x"}' },
  raw: { mode: "raw", content: "plain text" },
  form: withFormRows("form", [
    row("a", "1 2"),
    row("b", "x&y", { enabled: false }),
    row("c", "", { description: "d" }),
  ]),
  urlencoded: withFormRows("urlencoded", [row("q", "a b"), row("r", "ü")]),
  graphql: {
    mode: "graphql",
    content: "query One($id: ID!) {\n  user(id: $id) { name }\n}",
    graphql: { variables: '{"id": "{{userId}}"}', operationName: "One" },
  },
} satisfies Record<string, RequestBody>;

/** Script texts whose lines a careless split or join would change. */
export const scriptTexts = {
  login: 'pm.collectionVariables.set("ts", Date.now());\n',
  checks: 'const body = pm.response.json();\r\n\n  pm.test("ünïcode ✓", () => pm.expect(body).to.be.an("object"));',
  secretInside: 'pm.request.headers.add({ key: "X-Key", value: "s3cr3t-key" });',
};

/**
 * A collection using every body mode and auth type, folders three deep,
 * disabled rows and variables, one secret variable, path variables, a query
 * both in a URL and in rows, and scripts on the collection, a folder and
 * requests.
 */
export function richWorkspace(): { state: WorkbenchState; collection: Collection } {
  const shop = collection({
    variables: [
      { key: "baseUrl", value: "https://api.shop.test", enabled: true, secret: false },
      { key: "off", value: "unused", enabled: false, secret: false },
      { key: "apiKey", value: "s3cr3t-key", enabled: true, secret: true, hasValue: true, secretEdit: "keep" },
    ],
    scripts: { preRequest: { source: scriptTexts.login } },
  });
  const folders = [
    folder("fld_a", null, "Alpha", "a"),
    { ...folder("fld_b", "fld_a", "Beta", "a"), scripts: { postResponse: { source: scriptTexts.checks } } },
    folder("fld_c", "fld_b", "Gamma", "a"),
  ];
  const requests = [
    request({
      name: "List",
      folderId: null,
      sortKey: "a",
      params: [row("page", "1"), row("off", "x", { enabled: false })],
    }),
    request({
      name: "Create",
      method: "POST",
      folderId: "fld_a",
      url: "{{baseUrl}}/items",
      headers: [row("Accept", "application/json"), row("X-Off", "1", { enabled: false, description: "off row" })],
      body: bodies.json,
      auth: auths.bearerReference,
      scripts: { preRequest: { source: scriptTexts.secretInside }, postResponse: { source: scriptTexts.checks } },
    }),
    request({ name: "Raw", method: "PUT", folderId: "fld_b", body: bodies.raw, auth: auths.basicReference }),
    request({ name: "Graph", method: "POST", folderId: "fld_b", url: "{{baseUrl}}/graphql", body: bodies.graphql }),
    request({ name: "Form", method: "POST", folderId: "fld_c", body: bodies.form, auth: auths.apikeyQuery }),
    request({
      name: "Encoded",
      method: "PATCH",
      folderId: "fld_c",
      body: bodies.urlencoded,
      headers: [row("X-Secret", "prefix s3cr3t-key")],
      deprecated: true,
    }),
    request({
      name: "Lookup",
      folderId: "fld_a",
      sortKey: "z",
      url: "{{baseUrl}}/users/:id?sort=name-asc",
      pathVariables: [row("id", "7", { description: "user id" })],
      params: [row("q", "a b&c=✓"), row("tag", "{{tag}}")],
    }),
    request({ name: "Literal bearer", folderId: "fld_b", auth: auths.bearer }),
    request({ name: "Literal basic", folderId: "fld_b", auth: auths.basic }),
    request({ name: "Header key", folderId: "fld_b", auth: auths.apikeyHeader, headers: [row("Cookie", "a=1")] }),
  ];
  const environment: Environment = {
    id: "env_1",
    workspaceId: "guest",
    name: "Dev",
    variables: [{ key: "baseUrl", value: "http://127.0.0.1:9", enabled: true, secret: false }],
  };
  const state: WorkbenchState = {
    ...initialState(true),
    workspaceId: "guest",
    collections: [shop],
    folders,
    requests,
    environments: [environment],
    environmentId: "env_1",
  };
  return { state, collection: shop };
}
