// OpenAPI 3.0/3.1 and Swagger 2.0 documents, JSON or YAML, read into a collection.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { describe, expect, test } from "vitest";
import { CORE_SCHEMA, load, mergeTag } from "js-yaml";
import type { ImportResult } from "../../src/model/importResult";
import { refusal, run } from "./importHelpers";

const petstore = readFileSync(new URL("./fixtures/petstore.yaml", import.meta.url), "utf8");

function byName(result: ImportResult, name: string) {
  const request = result.requests.find((candidate) => candidate.name === name);
  if (!request) throw new Error(`no request ${name}`);
  return request;
}

const rows = (list: { key: string; value: string; enabled: boolean }[]) =>
  list.map((row) => `${row.enabled ? "" : "-"}${row.key}=${row.value}`);

describe("an OpenAPI 3.0 document in YAML (anchors, $refs, allOf, server variables, security)", async () => {
  const result = await run(petstore);
  const [collection] = result.collections;

  test("the collection, its label and its variables", () => {
    expect(result).toMatchObject({ format: "openapi", label: "OpenAPI 3.0.3 · 5 operations" });
    expect(collection?.name).toBe("Pet Shop");
    expect(collection?.variables.map((variable) => [variable.key, variable.value, variable.secret])).toEqual([
      ["baseUrl", "https://eu.shop.test/v2", false],
      ["bearerAuth", "", true],
      ["storeId", "main", false],
      ["oauthClientId", "", false],
      ["oauthClientSecret", "", true],
      ["petId", "7", false],
      ["apiKey", "", true],
    ]);
    expect(result.counts.secrets).toEqual(["bearerAuth", "oauthClientSecret", "apiKey"]);
  });

  test("folders by tag in the declared order, untagged operations at the top", () => {
    expect(result.folders.map((folder) => [folder.name, folder.sortKey])).toEqual([
      ["stores", "000001"],
      ["pets", "000002"],
    ]);
    const health = byName(result, "GET /health");
    expect([health.folderId, health.sortKey, health.url]).toEqual([null, "000000", "{{baseUrl}}/health"]);
    const pets = result.folders[1]?.id;
    expect(result.requests.filter((r) => r.folderId === pets).map((r) => r.name)).toEqual([
      "List pets",
      "createPet",
      "PUT /pets/{petId}",
    ]);
  });

  test("parameters: required rows enabled, optional disabled, path parameters as variables", () => {
    const list = byName(result, "List pets");
    expect(rows(list.params)).toEqual(["-limit=20", "page=1"]);
    // Accept is the transport's to set; cookie parameters make one Cookie header.
    expect(rows(list.headers)).toEqual(["-X-Trace=abc", "-Cookie=session=s1"]);
    expect(list.headers[0]?.description).toBe("Correlation id");
    expect(byName(result, "PUT /pets/{petId}").url).toBe("{{baseUrl}}/pets/{{petId}}");
    expect(byName(result, "Order").url).toBe("{{baseUrl}}/stores/{{storeId}}/orders");
  });

  test("bodies: JSON made from the schema, form rows, raw text from the example", () => {
    const create = byName(result, "createPet");
    expect(create.body.mode).toBe("json");
    // allOf merged, readOnly left out, oneOf takes the first, a recursion is not followed for ever.
    expect(JSON.parse(create.body.content)).toEqual({
      name: "string",
      tag: "string",
      born: "2024-01-01",
      kind: "dog",
      parent: { name: "string", tag: "string", born: "2024-01-01", kind: "dog" },
      owner: "user@example.com",
    });
    expect(rows(create.headers)).toEqual(["Content-Type=application/json"]);
    expect(create.description).toBe("Adds a pet to the shop.");
    const put = byName(result, "PUT /pets/{petId}");
    expect(put.body).toMatchObject({ mode: "urlencoded", content: "name=Rex" });
    expect(put.deprecated).toBe(true);
    expect(byName(result, "Order").body).toEqual({ mode: "raw", content: "<order/>" });
  });

  test("security: the document's on the collection, inherited; an operation's own where it differs", () => {
    expect(collection?.auth).toMatchObject({ type: "bearer", token: "{{bearerAuth}}" });
    expect(byName(result, "GET /health").auth).toEqual({ type: "none" });
    expect(byName(result, "List pets").auth).toEqual({ type: "inherit" });
    expect(byName(result, "PUT /pets/{petId}").auth).toMatchObject({ type: "apikey", key: "X-Api-Key", in: "header" });
    // The first requirement that can be used: the OAuth 2.0 flow, with the scopes it asks for.
    expect(byName(result, "Order").auth).toMatchObject({
      type: "oauth2",
      grantType: "client_credentials",
      tokenUrl: "https://shop.test/token",
      clientId: "{{oauthClientId}}",
      clientSecret: { value: "{{oauthClientSecret}}" },
      scope: "write",
    });
    expect(result.failures).toEqual([{ name: "PUT /pets/{petId}", reason: "file fields are not imported" }]);
    expect(result.total).toBe(result.imported + 1);
  });

  test.each([
    [
      "an authorization code flow",
      {
        type: "oauth2",
        flows: {
          authorizationCode: { authorizationUrl: "https://id.test/a", tokenUrl: "https://id.test/t", scopes: {} },
        },
      },
      {
        type: "oauth2",
        grantType: "authorization_code",
        authUrl: "https://id.test/a",
        tokenUrl: "https://id.test/t",
        scope: "pets:read",
      },
    ],
    [
      "a password flow",
      { type: "oauth2", flows: { password: { tokenUrl: "https://id.test/t", scopes: {} } } },
      { type: "oauth2", grantType: "password", username: "{{sUsername}}", userPassword: { value: "{{sPassword}}" } },
    ],
    [
      "digest",
      { type: "http", scheme: "digest" },
      { type: "digest", username: "{{sUsername}}", password: "{{sPassword}}" },
    ],
  ])("%s becomes the collection's authorisation", async (_name, scheme, auth) => {
    const document = {
      openapi: "3.0.3",
      info: { title: "S" },
      security: [{ s: ["pets:read"] }],
      components: { securitySchemes: { s: scheme } },
      paths: { "/x": { get: { responses: {} } } },
    };
    const imported = await run(JSON.stringify(document));
    expect(imported.collections[0]?.auth).toMatchObject(auth);
    expect(imported.requests[0]?.auth).toEqual({ type: "inherit" });
  });

  test("what cannot be used is reported once, and the collection has no auth", async () => {
    const document = {
      openapi: "3.0.3",
      info: { title: "S" },
      security: [{ oidc: [] }],
      components: {
        securitySchemes: { oidc: { type: "openIdConnect", openIdConnectUrl: "https://id.test/.well-known" } },
      },
      paths: { "/x": { get: { responses: {} } }, "/y": { get: { security: [{ oidc: [] }], responses: {} } } },
    };
    const imported = await run(JSON.stringify(document));
    expect(imported.collections[0]?.auth).toBeUndefined();
    expect(imported.failures).toEqual([
      { name: "oidc", reason: "OpenID Connect is not imported: its settings are fetched from a server." },
    ]);
  });

  test("the same document as JSON reads the same; a second import never shares an id", async () => {
    const json = await run(JSON.stringify(load(petstore, { schema: CORE_SCHEMA.withTags(mergeTag) })));
    const strip = (r: ImportResult) => r.requests.map(({ id: _id, collectionId: _c, folderId: _f, ...rest }) => rest);
    expect(strip(json)).toEqual(strip(result));
    const ids = (r: ImportResult) => [...r.collections, ...r.folders, ...r.requests].map((d) => d.id);
    expect(ids(json).filter((id) => ids(result).includes(id))).toEqual([]);
  });
});

describe("Swagger 2.0 and OpenAPI 3.1", () => {
  const swagger = {
    swagger: "2.0",
    info: { title: "Old API", version: "1" },
    host: "old.test:8443",
    basePath: "/api",
    schemes: ["http", "https"],
    consumes: ["application/json"],
    securityDefinitions: { key: { type: "apiKey", in: "query", name: "api_key" }, login: { type: "basic" } },
    security: [{ key: [] }],
    definitions: { User: { type: "object", required: ["id"], properties: { id: { type: "integer", example: 3 } } } },
    paths: {
      "/users/{id}": {
        parameters: [{ name: "id", in: "path", required: true, type: "integer", "x-example": 42 }],
        post: {
          parameters: [
            { name: "body", in: "body", schema: { $ref: "#/definitions/User" } },
            { name: "api_key", in: "query", type: "string" },
            { name: "tags", in: "query", type: "array", items: { type: "string", default: "a" } },
          ],
          responses: {},
        },
        put: {
          security: [{ login: [] }],
          consumes: ["multipart/form-data"],
          parameters: [
            { name: "nick", in: "formData", type: "string", required: true, default: "zed" },
            { name: "avatar", in: "formData", type: "file" },
          ],
          responses: {},
        },
      },
    },
  };

  test("host, base path and scheme as baseUrl; body and form parameters; security definitions", async () => {
    const result = await run(JSON.stringify(swagger));
    expect(result.label).toBe("Swagger 2.0 · 2 operations");
    expect(result.collections[0]?.variables.slice(0, 3).map((v) => [v.key, v.value])).toEqual([
      ["baseUrl", "http://old.test:8443/api"],
      ["key", ""],
      ["id", "42"],
    ]);
    const post = byName(result, "POST /users/{id}");
    expect(post.url).toBe("{{baseUrl}}/users/{{id}}");
    expect(JSON.parse(post.body.content)).toEqual({ id: 3 });
    // The API key's own query row goes: the authorisation sends it.
    expect(rows(post.params)).toEqual(["-tags=a"]);
    expect(post.auth).toEqual({ type: "inherit" });
    expect(result.collections[0]?.auth).toMatchObject({
      type: "apikey",
      key: "api_key",
      in: "query",
      value: "{{key}}",
    });
    const put = byName(result, "PUT /users/{id}");
    expect(put.body).toMatchObject({ mode: "form", content: "nick=zed" });
    expect(put.auth).toMatchObject({ type: "basic", password: "{{loginPassword}}" });
    expect(result.failures).toEqual([{ name: "PUT /users/{id}", reason: "file fields are not imported" }]);
  });

  test("3.1: type lists, schema examples lists, $ref siblings, operation servers", async () => {
    const document = {
      openapi: "3.1.0",
      info: { title: "New" },
      servers: [{ url: "/v3" }],
      paths: {
        "/things": {
          servers: [{ url: "https://things.test/" }],
          get: { summary: "Things", responses: {} },
          post: {
            summary: "Make",
            requestBody: {
              content: {
                "application/vnd.api+json": {
                  schema: {
                    type: "object",
                    properties: {
                      label: { type: ["string", "null"], examples: ["first", "second"] },
                      count: { type: ["null", "integer"] },
                      ref: { $ref: "#/$defs/Ref", description: "kept beside the $ref" },
                    },
                  },
                },
              },
            },
            responses: {},
          },
        },
      },
      $defs: { Ref: { type: "boolean" } },
    };
    const result = await run(JSON.stringify(document));
    expect(result.collections[0]?.variables[0]).toMatchObject({ key: "baseUrl", value: "/v3" });
    expect(byName(result, "Things").url).toBe("https://things.test/things");
    const make = byName(result, "Make");
    expect(JSON.parse(make.body.content)).toEqual({ label: "first", count: 0, ref: true });
    expect(rows(make.headers)).toEqual(["Content-Type=application/vnd.api+json"]);
  });
});

describe("bad input: clear refusals, nothing created, nothing fetched", () => {
  const document = (paths: unknown, components: unknown = {}) =>
    JSON.stringify({ openapi: "3.0.3", info: { title: "T" }, paths, components });

  test.each([
    [
      "a $ref that only leads to itself",
      document({ "/a": { $ref: "#/paths/~1a" } }),
      "This document has a $ref that only leads back to itself.",
    ],
    [
      "two path items that point at each other",
      document({ "/a": { $ref: "#/paths/~1b" }, "/b": { $ref: "#/paths/~1a" } }),
      "This document has a $ref that only leads back to itself.",
    ],
    [
      "a $ref to nothing",
      document({ "/a": { get: { parameters: [{ $ref: "#/components/parameters/Gone" }] } } }),
      "This document has a $ref to a part that is not in it.",
    ],
    [
      "a billion laughs in YAML",
      `openapi: 3.0.3\ninfo: {title: T}\n${Array.from(
        { length: 10 },
        (_, i) =>
          `l${i}: &l${i} [${Array(10)
            .fill(i === 0 ? "lol" : `*l${i - 1}`)
            .join(", ")}]`,
      ).join("\n")}\n`,
      "This YAML file uses too many aliases to be read safely.",
    ],
  ])("%s", async (_, text, message) => {
    expect((await refusal(text)).message).toBe(message);
  });

  test("a recursive schema is no loop: it imports, bounded", async () => {
    const text = document(
      {
        "/n": {
          post: {
            requestBody: { content: { "application/json": { schema: { $ref: "#/components/schemas/N" } } } },
            responses: {},
          },
        },
      },
      {
        schemas: {
          N: {
            type: "object",
            properties: {
              next: { $ref: "#/components/schemas/N" },
              list: { type: "array", items: { $ref: "#/components/schemas/N" } },
            },
          },
        },
      },
    );
    expect(JSON.parse((await run(text)).requests[0]?.body.content ?? "")).toEqual({ list: [] });
  });

  test("references to addresses and other files are reported and never fetched", async () => {
    let hits = 0;
    const server = createServer((_request, response) => {
      hits += 1;
      response.end(JSON.stringify({ name: "fetched", in: "query" }));
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const remote = `http://127.0.0.1:${(server.address() as AddressInfo).port}/param.json`;
    try {
      const text = document({
        "/a": {
          get: {
            parameters: [{ $ref: remote }, { $ref: "./common.yaml#/Param" }, { name: "kept", in: "query" }],
            responses: {},
          },
        },
      });
      const result = await run(text);
      expect(hits).toBe(0);
      expect(result.failures.map((failure) => failure.name).sort()).toEqual(["./common.yaml#/Param", remote].sort());
      expect(new Set(result.failures.map((failure) => failure.reason))).toEqual(
        new Set(["References to other files or addresses are not fetched."]),
      );
      expect(rows(result.requests[0]?.params ?? [])).toEqual(["-kept="]);
    } finally {
      server.close();
    }
  });

  test("more path parameters than a collection holds variables are reported, not refused", async () => {
    const path = `/${Array.from({ length: 105 }, (_, i) => `{p${i}}`).join("/")}`;
    const result = await run(document({ [path]: { get: { responses: {} } } }));
    expect(result.collections[0]?.variables).toHaveLength(100);
    expect(result.failures).toHaveLength(6);
    expect(result.failures[0]).toEqual({ name: "p99", reason: "A collection can have at most 100 variables." });
  });
});
