import { Collection as PostmanCollection } from "postman-collection";
import { describe, expect, test } from "vitest";
import { openApiFileName, postmanFileName } from "../../src/interchange/export/exportSource";
import { openApiDocument } from "../../src/interchange/export/openApiExport";
import { POSTMAN_SCHEMA, postmanDocument } from "../../src/interchange/export/postmanExport";
import { exportCollection, exportFile, exportNotice, placeholderCount } from "../../src/interchange/export/saveExport";
import { withFormRows } from "../../src/model/body";
import type { Environment, SavedRequest } from "../../src/model/documents";
import { NativeError } from "../../src/native";
import { auths, bodies, collection, folder, request, richWorkspace, row, scriptTexts } from "./fixtures";
import { openApiValidator, postmanValidator } from "./schemas";

// biome-ignore lint/suspicious/noExplicitAny: exported JSON is read back by path
type Json = Record<string, any>;

function postman(requests: SavedRequest[], extra: Partial<Parameters<typeof postmanDocument>[0]> = {}): Json {
  return postmanDocument({ collection: collection(), folders: [], requests, environment: null, ...extra }) as Json;
}

function onlyItem(requests: SavedRequest[], extra = {}): Json {
  return postman(requests, extra).item[0];
}

function openApi(
  requests: SavedRequest[],
  environment: Environment | null = null,
  variables = collection().variables,
): Json {
  return openApiDocument({ collection: collection({ variables }), folders: [], requests, environment }) as Json;
}

describe("WebSocket requests", () => {
  // Neither format has a WebSocket item: writing one as an HTTP GET would send a different request on import.
  test("are left out of both exports, the HTTP requests beside them kept", () => {
    const http = request({ name: "List", url: "https://h.test/items" });
    const socket = request({ name: "Feed", url: "wss://h.test/feed", kind: "websocket" });
    expect(postman([http, socket]).item.map((item: Json) => item.name)).toEqual(["List"]);
    expect(Object.keys(openApi([http, socket]).paths)).toEqual(["/items"]);
    expect(postmanValidator()(postman([socket]))).toEqual([]);
  });
});

describe("file names", () => {
  test.each([
    ["My API (v2)", "My-API-v2"],
    ["%%%", "collection"],
    ["", "collection"],
    ["a_b.c-d", "a_b.c-d"],
    ["--x--", "-x-"],
    ["Ünïcode 名前", "n-code"],
  ])("%j exports as %j", (name, base) => {
    expect(postmanFileName(name)).toBe(`${base}.postman_collection.json`);
    expect(openApiFileName(name)).toBe(`${base}.openapi.json`);
  });
});

describe("Postman export", () => {
  test("the document's members and the variables", () => {
    const document = postman([], {
      collection: collection({
        variables: [
          { key: "a", value: "1", enabled: true, secret: false },
          { key: "b", value: null, enabled: false, secret: false },
          { key: "s", value: "hidden", enabled: true, secret: true },
        ],
      }),
    });
    expect(Object.keys(document)).toEqual(["info", "variable", "item"]);
    expect(document.info).toEqual({ name: "Shop", schema: POSTMAN_SCHEMA });
    expect(document.variable).toEqual([
      { key: "a", value: "1", type: "string", disabled: false },
      { key: "b", value: "", type: "string", disabled: true },
      { key: "s", value: "", type: "secret", disabled: false },
    ]);
  });

  test.each([
    [auths.none, { type: "noauth" }],
    [auths.bearer, { type: "bearer", bearer: [{ key: "token", value: "{{__zem_token}}", type: "string" }] }],
    [auths.bearerReference, { type: "bearer", bearer: [{ key: "token", value: "{{tok}}", type: "string" }] }],
    [
      { ...auths.bearer, token: null },
      { type: "bearer", bearer: [{ key: "token", value: "{{__zem_token}}", type: "string" }] },
    ],
    [
      { ...auths.bearer, token: "{{a}} {{b}}" },
      { type: "bearer", bearer: [{ key: "token", value: "{{__zem_token}}", type: "string" }] },
    ],
    [
      auths.basic,
      {
        type: "basic",
        basic: [
          { key: "username", value: "alice", type: "string" },
          { key: "password", value: "{{__zem_password}}", type: "string" },
        ],
      },
    ],
    [
      auths.apikeyQuery,
      {
        type: "apikey",
        apikey: [
          { key: "key", value: "api_key", type: "string" },
          { key: "value", value: "{{apiKey}}", type: "string" },
          { key: "in", value: "query", type: "string" },
        ],
      },
    ],
    [
      auths.apikeyHeader,
      {
        type: "apikey",
        apikey: [
          { key: "key", value: "X-Key", type: "string" },
          { key: "value", value: "{{__zem_value}}", type: "string" },
          { key: "in", value: "header", type: "string" },
        ],
      },
    ],
  ])("auth %j", (auth, expected) => {
    expect(onlyItem([request({ auth })]).request.auth).toEqual(expected);
  });

  test("a secret variable's value is replaced by its reference everywhere it occurs", () => {
    const variables = [
      { key: "token", value: "abc", enabled: true, secret: true },
      { key: "plain", value: "pub", enabled: true, secret: false },
      { key: "held", value: null, enabled: true, secret: true },
      { key: "empty", value: "", enabled: true, secret: true },
    ];
    const item = onlyItem(
      [
        request({
          url: "https://h/abc/pub",
          params: [row("q", "xabcx", { description: "is abc" })],
          headers: [row("X-T", "Token abc")],
          body: { mode: "raw", content: "abc abc" },
        }),
      ],
      { collection: collection({ variables }) },
    );
    expect(item.request.url).toMatchObject({
      raw: "https://h/{{token}}/pub?q=x{{token}}x",
      query: [{ key: "q", value: "x{{token}}x", description: "is {{token}}" }],
    });
    expect(item.request.header).toEqual([{ key: "X-T", value: "Token {{token}}" }]);
    expect(item.request.body.raw).toBe("{{token}} {{token}}");
  });

  test("headers: sensitive ones left out, disabled ones marked, blank keys dropped", () => {
    const headers = [
      row("authorization", "x"),
      row("COOKIE", "c"),
      row("x-api-key", "k"),
      row("", "blank"),
      row("A", "1", { enabled: false, description: "why" }),
      row("B", "2"),
    ];
    expect(onlyItem([request({ headers })]).request.header).toEqual([
      { key: "A", value: "1", description: "why", disabled: true },
      { key: "B", value: "2" },
    ]);
  });

  test("the URL is a string without query parameters and an object with them", () => {
    expect(onlyItem([request({ url: "https://h/x", params: [row("", "v")] })]).request.url).toBe("https://h/x");
    // The URL's own query is listed before the rows, so a reader of the list loses none of it.
    expect(
      onlyItem([
        request({ url: "https://h/x?z=0&f[a]=%2C#top", params: [row("a", "1"), row("b", "2", { enabled: false })] }),
      ]).request.url,
    ).toEqual({
      raw: "https://h/x?z=0&f[a]=%2C&a=1",
      protocol: "https",
      host: ["h"],
      path: ["x"],
      query: [
        { key: "z", value: "0" },
        { key: "f[a]", value: "%2C" },
        { key: "a", value: "1" },
        { key: "b", value: "2", disabled: true },
      ],
    });
  });

  test("query rows are written encoded, as Postman files keep them", () => {
    const url = onlyItem([request({ params: [row("Author Name", "a+b=✓"), row("q", "{{term}}")] })]).request.url;
    expect(url.query).toEqual([
      { key: "Author+Name", value: "a%2Bb%3D%E2%9C%93" },
      { key: "q", value: "{{term}}" },
    ]);
    expect(url.raw).toBe("https://h.test/items?Author+Name=a%2Bb%3D%E2%9C%93&q={{term}}");
  });

  test("path variables are written as the URL's variables", () => {
    const item = onlyItem([
      request({ url: "{{baseUrl}}/users/:id", pathVariables: [row("id", "42", { description: "user" })] }),
    ]);
    expect(item.request.url).toEqual({
      raw: "{{baseUrl}}/users/:id",
      host: ["{{baseUrl}}"],
      path: ["users", ":id"],
      variable: [{ key: "id", value: "42", description: "user" }],
    });
  });

  test.each([
    ["{{baseUrl}}/a/b", { host: ["{{baseUrl}}"], path: ["a", "b"] }],
    ["http://127.0.0.1:8080/", { protocol: "http", host: ["127", "0", "0", "1"], port: "8080", path: [""] }],
    ["h.test", { host: ["h", "test"] }],
    ["", {}],
  ])("the URL object of %j also carries its parts", (url, parts) => {
    const written = onlyItem([request({ url, params: [row("a", "1")] })]).request.url;
    expect(written).toEqual({ raw: `${url}?a=1`, ...parts, query: [{ key: "a", value: "1" }] });
  });

  test.each([
    [bodies.none, undefined],
    [{ mode: "json", content: "" }, undefined],
    [{ mode: "raw", content: "" }, undefined],
    [bodies.json, { mode: "raw", raw: bodies.json?.content, options: { raw: { language: "json" } } }],
    [bodies.raw, { mode: "raw", raw: "plain text", options: { raw: { language: "text" } } }],
    [
      bodies.form,
      {
        mode: "formdata",
        formdata: [
          { key: "a", value: "1 2", type: "text" },
          { key: "b", value: "x&y", type: "text", disabled: true },
          { key: "c", value: "", type: "text", description: "d" },
        ],
      },
    ],
    [
      bodies.urlencoded,
      {
        mode: "urlencoded",
        urlencoded: [
          { key: "q", value: "a b" },
          { key: "r", value: "ü" },
        ],
      },
    ],
    [
      { mode: "urlencoded", content: "a=%20&&b" },
      {
        mode: "urlencoded",
        urlencoded: [
          { key: "a", value: "%20" },
          { key: "b", value: "" },
        ],
      },
    ],
    [{ mode: "form", content: "=x" }, undefined],
    [withFormRows("form", [row("", "x")]), undefined],
  ])("body %j", (body, expected) => {
    expect(onlyItem([request({ body: body as SavedRequest["body"] })]).request.body).toEqual(expected);
  });

  test("deprecation is carried in its own member", () => {
    expect(onlyItem([request({ deprecated: true })])._zembra).toEqual({ deprecated: true });
    expect(onlyItem([request({ deprecated: false })])).not.toHaveProperty("_zembra");
  });

  test("folders come before requests at every level, each sorted by key then name", () => {
    const folders = [
      folder("f2", null, "Second", "b"),
      folder("f1", null, "First", "z"),
      folder("f3", "f2", "Inner", "a"),
      { ...folder("fx", null, "Other collection", "a"), collectionId: "col_2" },
      folder("orphan", "missing", "Orphan", "a"),
    ];
    const requests = [
      request({ name: "b-req", sortKey: "a" }),
      request({ name: "a-req", sortKey: "a" }),
      request({ name: "first", sortKey: "" }),
      request({ name: "in f2", folderId: "f2", sortKey: "0" }),
      request({ name: "elsewhere", collectionId: "col_2" }),
    ];
    const names = (items: Json[]): unknown[] =>
      items.map((item) => (item.item ? [item.name, names(item.item)] : item.name));
    expect(names(postman(requests, { folders }).item)).toEqual([
      ["Second", [["Inner", []], "in f2"]],
      ["First", []],
      "first",
      "a-req",
      "b-req",
    ]);
  });

  test("a damaged tree with a repeated folder id still ends", () => {
    const folders = [folder("f", null, "Top"), folder("f", "f", "Loop")];
    expect(() => postman([], { folders })).not.toThrow();
  });
});

describe("OpenAPI export", () => {
  const environment: Environment = {
    id: "env",
    workspaceId: "guest",
    name: "Dev",
    variables: [
      { key: "baseUrl", value: "http://localhost:3000", enabled: true, secret: false },
      { key: "hidden", value: "x", enabled: true, secret: true },
      { key: "reserved", value: "{{__zem_token}}", enabled: true, secret: false },
    ],
  };

  test.each([
    ["{{baseUrl}}/users", "/users", { url: "{baseUrl}", variables: { baseUrl: { default: "http://localhost:3000" } } }],
    [
      "{{ baseUrl }}users?x=1",
      "/users",
      { url: "{baseUrl}", variables: { baseUrl: { default: "http://localhost:3000" } } },
    ],
    ["{{baseUrl}}", "/", { url: "{baseUrl}", variables: { baseUrl: { default: "http://localhost:3000" } } }],
    ["{{hidden}}/a", "/a", { url: "{hidden}", variables: { hidden: { default: "" } } }],
    ["{{missing}}/a", "/a", { url: "{missing}", variables: { missing: { default: "" } } }],
    ["{{reserved}}/a", "/a", { url: "{reserved}", variables: { reserved: { default: "" } } }],
    ["https://h.test:8443/v1/items?x=1", "/v1/items", { url: "https://h.test:8443" }],
    ["https://h.test", "/", { url: "https://h.test" }],
    ["http://h.test/a b/{{id}}#frag", "/a%20b/{id}", { url: "http://h.test" }],
    ["users", "/users", undefined],
    ["/users/{{id}}", "/users/{id}", undefined],
    ["", "/", undefined],
    ["https://", "/", undefined],
    // References in the scheme or host give a server with variables, never a path of the URL's start.
    ["https://{{host}}/v1", "/v1", { url: "https://{host}", variables: { host: { default: "" } } }],
    [
      "{{protocol}}://{{baseUrl}}:{{port}}/v1/:id",
      "/v1/{id}",
      {
        url: "{protocol}://{baseUrl}:{port}",
        variables: { protocol: { default: "" }, baseUrl: { default: "http://localhost:3000" }, port: { default: "" } },
      },
    ],
    [
      "{{baseUrl}}:8080/x",
      "/x",
      { url: "{baseUrl}:8080", variables: { baseUrl: { default: "http://localhost:3000" } } },
    ],
  ])("%j gives path %j", (url, path, server) => {
    const document = openApi([request({ url })], environment);
    expect(Object.keys(document.paths)).toEqual([path]);
    expect(document.paths[path].servers).toEqual(server ? [server] : undefined);
    expect(document.servers).toEqual(server ? [server] : undefined);
  });

  test("operations: summary, tags, parameters, deprecation", () => {
    const document = openApiDocument({
      collection: collection(),
      folders: [folder("f", null, "Users")],
      requests: [
        request({
          name: "list",
          url: "https://h/users?fixed=1",
          folderId: "f",
          deprecated: true,
          params: [
            row("q", "1", { description: "query" }),
            row("", "x"),
            row("off", "1", { enabled: false }),
            row("q", "2"),
          ],
          headers: [row("Accept", "text/plain"), row("Authorization", "x"), row("accept", "dup")],
        }),
        request({ name: "post", method: "post", url: "https://h/users" }),
        request({ name: "custom", method: "PROPFIND", url: "https://h/users" }),
      ],
      environment: null,
    }) as Json;
    const item = document.paths["/users"];
    expect(Object.keys(item)).toEqual(["get", "servers", "post"]);
    expect(item.get).toEqual({
      summary: "list",
      tags: ["Users"],
      parameters: [
        { name: "fixed", in: "query", schema: { type: "string" }, example: "1" },
        { name: "q", in: "query", schema: { type: "string" }, example: "1", description: "query" },
        { name: "Accept", in: "header", schema: { type: "string" }, example: "text/plain" },
      ],
      deprecated: true,
      responses: { default: { description: "Response" } },
    });
    expect(item.post.tags).toEqual([]);
    expect(document.servers).toEqual([{ url: "https://h" }]);
  });

  test("path templates are required path parameters with an example", () => {
    const document = openApi(
      [request({ url: "{{baseUrl}}/users/{{userId}}/files/:file/v{n}", pathVariables: [row("file", "a.txt")] })],
      {
        ...environment,
        variables: [...environment.variables, { key: "userId", value: "7", enabled: true, secret: false }],
      },
    );
    expect(Object.keys(document.paths)).toEqual(["/users/{userId}/files/{file}/v{n}"]);
    expect(document.paths["/users/{userId}/files/{file}/v{n}"].get.parameters).toEqual([
      { name: "userId", in: "path", required: true, schema: { type: "string" }, example: "7" },
      { name: "file", in: "path", required: true, schema: { type: "string" }, example: "a.txt" },
      { name: "n", in: "path", required: true, schema: { type: "string" }, example: "" },
    ]);
  });

  test("requests of one path and method are merged, nothing of the later one dropped", () => {
    const document = openApiDocument({
      collection: collection(),
      folders: [folder("f", null, "Users")],
      requests: [
        request({ name: "by id", url: "https://h/users/:id", params: [row("q", "1")] }),
        request({
          name: "by name",
          url: "https://h/users/{{name}}",
          folderId: "f",
          params: [row("q", "2"), row("extra", "x")],
        }),
        request({ name: "create", method: "POST", url: "https://h/items", body: { mode: "json", content: '{"a":1}' } }),
        request({
          name: "create again",
          method: "POST",
          url: "https://h/items",
          body: { mode: "json", content: '{"a":2}' },
        }),
      ],
      environment: null,
    }) as Json;
    // Paths that differ only in their templates' names are one path.
    expect(Object.keys(document.paths)).toEqual(["/users/{id}", "/items"]);
    const get = document.paths["/users/{id}"].get;
    expect(get.summary).toBe("by id");
    expect(get.description).toBe("Requests: by id, by name.");
    expect(get.tags).toEqual(["Users"]);
    expect(get.parameters).toEqual([
      { name: "id", in: "path", required: true, schema: { type: "string" }, example: "" },
      {
        name: "q",
        in: "query",
        schema: { type: "string" },
        examples: { "by id": { value: "1" }, "by name": { value: "2" } },
      },
      { name: "extra", in: "query", schema: { type: "string" }, example: "x" },
    ]);
    expect(document.paths["/items"].post.requestBody.content["application/json"].examples).toEqual({
      create: { value: { a: 1 } },
      "create again": { value: { a: 2 } },
    });
  });

  test.each([
    [bodies.none, undefined],
    [{ mode: "json", content: "" }, undefined],
    [bodies.json, { "application/json": { schema: { type: "object", example: { a: [1, 2], b: "x" } } } }],
    [
      { mode: "json", content: "{not json" },
      { "application/json": { schema: { type: "object", example: "{not json" } } },
    ],
    [bodies.raw, { "text/plain": { schema: { type: "string", example: "plain text" } } }],
    [
      bodies.form,
      {
        "multipart/form-data": {
          schema: {
            type: "object",
            properties: { a: { type: "string", example: "1 2" }, c: { type: "string", description: "d" } },
          },
        },
      },
    ],
    [
      bodies.urlencoded,
      {
        "application/x-www-form-urlencoded": {
          schema: {
            type: "object",
            properties: { q: { type: "string", example: "a b" }, r: { type: "string", example: "ü" } },
          },
        },
      },
    ],
    [
      { mode: "urlencoded", content: "a=1" },
      { "application/x-www-form-urlencoded": { schema: { type: "object", example: "a=1" } } },
    ],
    [withFormRows("form", [row("a", "1", { enabled: false })]), undefined],
  ])("body %j", (body, content) => {
    const operation = openApi([request({ method: "POST", body: body as SavedRequest["body"] })]).paths["/items"].post;
    expect(operation.requestBody).toEqual(content ? { content } : undefined);
  });

  test("secret variable values are masked before the path is made", () => {
    const variables = [{ key: "tenant", value: "acme", enabled: true, secret: true }];
    const document = openApi([request({ url: "/t/acme/x" })], null, variables);
    expect(Object.keys(document.paths)).toEqual(["/t/{tenant}/x"]);
    // The secret's value never becomes the example.
    expect(document.paths["/t/{tenant}/x"].get.parameters[0].example).toBe("");
  });
});

describe("validation by the published schemas and the official package", () => {
  const validPostman = postmanValidator();
  const validOpenApi = openApiValidator();

  test("the rich collection validates in both formats", () => {
    const { state, collection: shop } = richWorkspace();
    const source = {
      collection: shop,
      folders: state.folders,
      requests: state.requests,
      environment: state.environments[0] ?? null,
    };
    const postmanJson = JSON.parse(exportFile(source, "postman").text);
    expect(validPostman(postmanJson)).toEqual([]);
    expect(validOpenApi(JSON.parse(exportFile(source, "openapi").text))).toEqual([]);

    const parsed = new PostmanCollection(postmanJson);
    expect(parsed.name).toBe("Shop");
    const top = parsed.items.all();
    expect(top.map((item) => item.name)).toEqual(["Alpha", "List"]);
    expect(top[1]?.request?.url.toString()).toBe("https://h.test/items?page=1");
    const beta = top[0]?.items?.all().find((item) => item.name === "Beta");
    const gamma = beta?.items?.all().find((item) => item.name === "Gamma");
    expect(gamma?.items?.all().map((item) => [item.name, item.request?.method, item.request?.auth?.type])).toEqual([
      ["Form", "POST", "apikey"],
      ["Encoded", "PATCH", "noauth"],
    ]);
    // The package reads each script back as the text it was.
    const sources = (events: { all(): { listen: string; script: { toSource(): string } }[] }) =>
      events.all().map((event) => [event.listen, event.script.toSource()]);
    expect(sources(parsed.events)).toEqual([["prerequest", scriptTexts.login]]);
    expect(sources(beta?.events ?? parsed.events)).toEqual([["test", scriptTexts.checks]]);
    const create = top[0]?.items?.all().find((item) => item.name === "Create");
    expect(sources(create?.events ?? parsed.events)).toEqual([
      ["prerequest", scriptTexts.secretInside.replace("s3cr3t-key", "{{apiKey}}")],
      ["test", scriptTexts.checks],
    ]);
    // The package reads types it does not know as "any"; the secret's value stays out either way.
    expect(
      parsed.variables.all().map((variable) => [variable.key, variable.value, variable.disabled ?? false]),
    ).toEqual([
      ["baseUrl", "https://api.shop.test", false],
      ["off", "unused", true],
      ["apiKey", "", false],
    ]);
  });

  test.each([
    ["empty", []],
    [
      "custom methods and odd URLs",
      [request({ method: "PROPFIND", url: "" }), request({ url: "{{a b}}/x" }), request({ url: "::" })],
    ],
    ["duplicate rows", [request({ params: [row("a", "1"), row("a", "1")], headers: [row("H", "1"), row("h", "1")] })]],
    ["bodies", Object.values(bodies).map((body) => request({ method: "POST", body }))],
  ])("%s validates", (_, requests) => {
    const source = { collection: collection(), folders: [], requests, environment: null };
    expect(validPostman(postmanDocument(source))).toEqual([]);
    expect(validOpenApi(openApiDocument(source))).toEqual([]);
  });
});

describe("saving", () => {
  test.each([
    [0, { title: "Exported a.json" }],
    [
      1,
      {
        title: "Exported a.json",
        description: "1 secret was replaced by placeholders such as {{__zem_token}}; fill them in after importing.",
      },
    ],
    [
      3,
      {
        title: "Exported a.json",
        description: "3 secrets were replaced by placeholders such as {{__zem_token}}; fill them in after importing.",
      },
    ],
  ])("the notice for %d placeholders", (placeholders, notice) => {
    expect(exportNotice({ kind: "saved", saved: true, fileName: "a.json", placeholders })).toEqual(notice);
    expect(placeholderCount('{"a":"{{__zem_token}}","b":"{{__zem_value}}","c":"{{kept}}"}')).toBe(2);
  });

  const { state, collection: shop } = richWorkspace();

  test("the file is indented by two spaces, encoded as UTF-8 base64 and handed to SaveFile", async () => {
    const calls: [string, string][] = [];
    const errors: string[] = [];
    const outcome = await exportCollection(state, shop.id, "postman", {
      saveFile: async (name, content) => {
        calls.push([name, content]);
        return true;
      },
      showError: (message) => errors.push(message),
    });
    const [name, content] = calls[0] ?? ["", ""];
    const text = new TextDecoder().decode(Uint8Array.from(atob(content), (char) => char.charCodeAt(0)));
    // The notice names the file and counts the secrets written as placeholders.
    const placeholders = text.match(/\{\{__zem_[a-z]+\}\}/g)?.length ?? 0;
    expect(outcome).toEqual({ kind: "saved", saved: true, fileName: "Shop.postman_collection.json", placeholders });
    expect(errors).toEqual([]);
    expect(name).toBe("Shop.postman_collection.json");
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 2));
    expect(text.split("\n")[1]).toBe('  "info": {');
  });

  test.each([
    [new NativeError("native", "open the save dialog: no display"), "open the save dialog: no display"],
    [new Error(""), "The file could not be saved."],
    ["odd", "The file could not be saved."],
  ])("a failure shows the notice %j", async (failure, message) => {
    const errors: string[] = [];
    const outcome = await exportCollection(state, shop.id, "openapi", {
      saveFile: () => Promise.reject(failure),
      showError: (text) => errors.push(text),
    });
    expect(outcome).toEqual({ kind: "failed", message });
    expect(errors).toEqual([message]);
  });

  test("a cancelled panel is no failure; a missing collection does nothing", async () => {
    const io = { saveFile: async () => false, showError: () => expect.unreachable() };
    expect(await exportCollection(state, shop.id, "openapi", io)).toMatchObject({ kind: "saved", saved: false });
    expect(await exportCollection(state, "nope", "openapi", io)).toEqual({ kind: "missing" });
  });
});
