// Where a request's authorisation comes from (its own, the nearest folder's,
// the collection's), and a Postman file's inheritance and auth kinds kept
// through an import, an export that the published schema and the official
// package accept, and a second import.
import { Collection as PostmanCollection } from "postman-collection";
import { describe, expect, test } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import type { ExportSource } from "../../src/interchange/export/exportSource";
import { exportFile } from "../../src/interchange/export/saveExport";
import type { Auth } from "../../src/model/documents";
import { type AuthTree, resolveAuth } from "../../src/workbench/inheritedAuth";
import { postmanValidator } from "./schemas";

const bearer = (token: string): Auth => ({ type: "bearer", token, hasValue: true, secretEdit: "set" });

describe("inheritance", () => {
  // Collection (bearer C) > Outer (inherits) > Inner (bearer I) ; Closed (no auth) ; Open (inherits).
  const tree: AuthTree = {
    collections: [{ id: "col", name: "Shop", auth: bearer("C") }],
    folders: [
      { id: "outer", name: "Outer", parentId: null, auth: { type: "inherit" } },
      { id: "inner", name: "Inner", parentId: "outer", auth: bearer("I") },
      { id: "closed", name: "Closed", parentId: null, auth: { type: "none" } },
      { id: "open", name: "Open", parentId: null },
    ],
  };
  test.each([
    ["at the top, from the collection", null, { type: "inherit" }, "C", { kind: "collection", name: "Shop" }],
    ["through an inheriting folder", "outer", { type: "inherit" }, "C", { kind: "collection", name: "Shop" }],
    ["from the nearest folder", "inner", { type: "inherit" }, "I", { kind: "folder", name: "Inner" }],
    ["a folder with no auth of its own yet", "open", { type: "inherit" }, "C", { kind: "collection", name: "Shop" }],
    ["its own, whatever is above", "inner", bearer("R"), "R", { kind: "own" }],
  ] as const)("%s", (_, folderId, auth, token, source) => {
    const resolved = resolveAuth(auth, { collectionId: "col", folderId }, tree);
    expect(resolved.auth).toMatchObject({ type: "bearer", token });
    expect(resolved.source).toMatchObject(source);
  });

  test('"No auth" on a folder stops what the collection gives, and on the request itself', () => {
    expect(resolveAuth({ type: "inherit" }, { collectionId: "col", folderId: "closed" }, tree)).toMatchObject({
      auth: { type: "none" },
      source: { kind: "folder", name: "Closed" },
    });
    expect(resolveAuth({ type: "none" }, { collectionId: "col", folderId: "inner" }, tree).auth).toEqual({
      type: "none",
    });
  });

  test("a request moved to another folder or collection takes what its new place gives", () => {
    const place = { collectionId: "col", folderId: "inner" as string | null };
    expect(resolveAuth({ type: "inherit" }, place, tree).auth).toMatchObject({ token: "I" });
    expect(resolveAuth({ type: "inherit" }, { ...place, folderId: "closed" }, tree).auth.type).toBe("none");
    const other: AuthTree = { ...tree, collections: [...tree.collections, { id: "col2", name: "Other" }] };
    expect(resolveAuth({ type: "inherit" }, { collectionId: "col2", folderId: null }, other)).toEqual({
      auth: { type: "none" },
      source: { kind: "nowhere" },
    });
  });

  test("a damaged store with a loop of parents ends in the collection", () => {
    const looped: AuthTree = {
      collections: tree.collections,
      folders: [
        { id: "a", name: "A", parentId: "b" },
        { id: "b", name: "B", parentId: "a" },
      ],
    };
    expect(resolveAuth({ type: "inherit" }, { collectionId: "col", folderId: "a" }, looped).source.kind).toBe(
      "collection",
    );
  });
});

const attributes = (values: Record<string, string>) =>
  Object.entries(values).map(([key, value]) => ({ key, value, type: "string" }));

const file = {
  info: { name: "Billing", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
  auth: {
    type: "oauth2",
    oauth2: attributes({
      grant_type: "client_credentials",
      accessTokenUrl: "https://id.test/token",
      clientId: "billing",
      clientSecret: "{{clientSecret}}",
      scope: "read write",
      client_authentication: "body",
      addTokenTo: "header",
      headerPrefix: "Bearer",
    }),
  },
  item: [
    {
      name: "Legacy",
      auth: { type: "digest", digest: attributes({ username: "ops", password: "{{digestPassword}}" }) },
      item: [
        { name: "Inherits digest", request: { method: "GET", url: "https://legacy.test/a" } },
        {
          name: "Windows",
          request: {
            method: "GET",
            url: "https://legacy.test/w",
            auth: {
              type: "ntlm",
              ntlm: attributes({ username: "alice", password: "{{ntlmPassword}}", domain: "CORP" }),
            },
          },
        },
      ],
    },
    { name: "Inherits oauth", request: { method: "GET", url: "https://api.test/invoices" } },
    { name: "Public", request: { method: "GET", url: "https://api.test/health", auth: { type: "noauth" } } },
    {
      name: "Signed",
      request: {
        method: "GET",
        url: "https://s3.test/bucket",
        auth: {
          type: "awsv4",
          awsv4: attributes({
            accessKey: "AKID",
            secretKey: "{{awsSecret}}",
            sessionToken: "",
            region: "eu-west-1",
            service: "s3",
          }),
        },
      },
    },
    {
      name: "Hawk",
      request: {
        method: "GET",
        url: "https://api.test/hawk",
        auth: { type: "hawk", hawk: attributes({ authId: "x" }) },
      },
    },
  ],
};

async function imported(text: string) {
  const result = await importLocally("guest", text, false);
  const collection = result.collections[0];
  if (!collection) throw new Error("no collection");
  const byName = (name: string) => result.requests.find((request) => request.name === name);
  const resolvedType = (name: string) => {
    const request = byName(name);
    return request && resolveAuth(request.auth, request, result).auth.type;
  };
  const source: ExportSource = { collection, folders: result.folders, requests: result.requests, environment: null };
  return { result, collection, byName, resolvedType, source };
}

describe("a Postman file's auth through import, export and import again", async () => {
  const first = await imported(JSON.stringify(file));
  const exported = JSON.parse(exportFile(first.source, "postman").text);
  const second = await imported(JSON.stringify(exported));

  test("inheritance is kept, not copied into each request", () => {
    for (const { byName, result, collection } of [first, second]) {
      expect(byName("Inherits oauth")?.auth).toEqual({ type: "inherit" });
      expect(byName("Inherits digest")?.auth).toEqual({ type: "inherit" });
      expect(result.folders.find((folder) => folder.name === "Legacy")?.auth?.type).toBe("digest");
      expect(collection.auth).toMatchObject({
        type: "oauth2",
        grantType: "client_credentials",
        tokenUrl: "https://id.test/token",
        clientId: "billing",
        clientSecret: { value: "{{clientSecret}}" },
        scope: "read write",
        clientAuth: "body",
        tokenIn: "header",
      });
    }
    expect(["Inherits oauth", "Inherits digest", "Windows", "Public", "Signed"].map(first.resolvedType)).toEqual([
      "oauth2",
      "digest",
      "ntlm",
      "none",
      "awsv4",
    ]);
  });

  test("what cannot be mapped is reported, and nothing else", () => {
    expect(first.result.failures).toEqual([{ name: "Hawk", reason: "This auth type is not imported." }]);
  });

  test("the export is a valid collection that the official package reads with the same auth kinds", () => {
    expect(postmanValidator()(exported)).toEqual([]);
    const loaded = new PostmanCollection(exported);
    expect(loaded.auth?.type).toBe("oauth2");
    const kinds: Record<string, string | undefined> = {};
    loaded.forEachItem((item) => {
      kinds[item.name] = item.getAuth?.()?.type;
    });
    expect(kinds).toMatchObject({
      "Inherits oauth": "oauth2",
      "Inherits digest": "digest",
      Windows: "ntlm",
      Public: "noauth",
      Signed: "awsv4",
    });
  });

  test("the second import holds the same authorisations", () => {
    for (const name of ["Inherits oauth", "Inherits digest", "Windows", "Public", "Signed"])
      expect(second.byName(name)?.auth, name).toEqual(first.byName(name)?.auth);
    expect(second.collection.auth).toEqual(first.collection.auth);
  });
});
