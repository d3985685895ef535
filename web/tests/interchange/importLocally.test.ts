import { describe, expect, test } from "vitest";
import { importLocally as importLazily } from "../../src/interchange/collection/loadImporter";
import { collection, get, onlyRequest, refusal, run } from "./importHelpers";

function nested(depth: number): unknown[] {
  let items: unknown[] = [get("leaf")];
  for (let level = depth; level >= 1; level -= 1) items = [{ name: `level ${level}`, item: items }];
  return items;
}

describe("recognition and refusals", () => {
  const notRecognised = "This is not a Postman, OpenAPI, Swagger, Insomnia or HAR file, or a cURL command.";
  test.each([
    ["not json", notRecognised],
    ["{ not: json", notRecognised],
    ["[]", notRecognised],
    ["null", notRecognised],
    ['{"info": {}, "item": {}}', notRecognised],
    ['{"info": [], "item": []}', notRecognised],
    ['{"openapi": "2.0"}', "Only OpenAPI 3.0, OpenAPI 3.1 and Swagger 2.0 documents can be imported."],
    ['{"swagger": "1.2"}', "Only OpenAPI 3.0, OpenAPI 3.1 and Swagger 2.0 documents can be imported."],
    ["openapi: 3.0.0\npaths: [a, b\n", "This YAML file could not be read (line 2)."],
    [
      '{"_type": "export", "__export_format": 3, "resources": []}',
      "Only Insomnia v4 exports can be imported. Export the data in the Insomnia v4 format.",
    ],
    [
      JSON.stringify({ info: { name: "x", schema: "https://schema.getpostman.com/json/collection/v1.0.0/" } }),
      "Postman Collection v1 is not supported. Use v2.1.",
    ],
    ["curl 'https://h/", "This cURL command could not be parsed."],
    ["curl -s", "This cURL command has no URL."],
    [`"${"a".repeat(10_485_759)}"`, "Import is larger than 10 MB."],
    [collection(nested(17)), "Folders can nest up to 16 levels."],
    [collection(Array.from({ length: 2001 }, (_, i) => get(`r${i}`))), "An import can include at most 2000 requests."],
    [
      collection([], { variable: Array.from({ length: 101 }, (_, i) => ({ key: `v${i}`, value: "x" })) }),
      "A collection can have at most 100 variables.",
    ],
    [collection(Array.from({ length: 5000 }, () => 1)), "An import can include at most 5000 items."],
  ])("%#: refused with %j", async (text, message) => {
    expect(await refusal(text)).toEqual({ message, status: 422, code: "validation_error" });
  });

  test("a text of exactly the limit in bytes is read", async () => {
    const padding = 10_485_760 - collection([]).length;
    const text = collection([]) + " ".repeat(padding);
    expect((await run(text)).collections).toHaveLength(1);
  });

  test("sizes count UTF-8 bytes, not characters", async () => {
    const name = "é".repeat(5_242_900);
    expect((await refusal(collection([], {}, name))).message).toBe("Import is larger than 10 MB.");
  });

  test("a byte-order mark and blanks before curl still read as a command", async () => {
    const result = await run("\uFEFF  \n curl https://h.test:8080/x");
    expect(result.format).toBe("curl");
    expect(onlyRequest(result).name).toBe("h.test:8080");
  });

  test("16 folder levels import; 2000 requests import", async () => {
    expect((await run(collection(nested(16)))).counts.folders).toBe(16);
    expect((await run(collection(Array.from({ length: 2000 }, (_, i) => get(`r${i}`))))).counts.requests).toBe(2000);
  });

  test("the lazily loaded importer rejects refusals with the same error", async () => {
    await expect(importLazily("guest", "nope", true)).rejects.toMatchObject({ status: 422, code: "validation_error" });
    await expect(importLazily("guest", collection([get("a")]), false)).resolves.toMatchObject({ imported: 2 });
  });
});

describe("the result", () => {
  test("documents, ids, sort keys and counts", async () => {
    const text = collection(
      [
        get("first"),
        { name: "Folder", item: [get("inner", { auth: { type: "bearer", bearer: [{ key: "token", value: "t" }] } })] },
        7,
        get("last"),
      ],
      {
        variable: [
          { key: "base", value: "https://h" },
          { key: "key", value: "s", type: "secret" },
        ],
      },
    );
    const result = await run(text, false);
    const [collectionDoc] = result.collections;
    expect(collectionDoc).toMatchObject({ workspaceId: "guest", name: "Shop", sortKey: "z" });
    expect(collectionDoc?.id).toMatch(/^col_[0-9a-f-]{36}$/);
    expect(collectionDoc?.variables).toEqual([
      { key: "base", value: "https://h", secret: false, enabled: true },
      { key: "key", value: "s", secret: true, enabled: true, hasValue: true, secretEdit: "set" },
    ]);
    const folder = result.folders[0];
    expect(folder).toMatchObject({
      collectionId: collectionDoc?.id,
      parentId: null,
      name: "Folder",
      sortKey: "000001",
    });
    expect(folder?.id).toMatch(/^fld_[0-9a-f-]{36}$/);
    expect(result.requests.map((request) => [request.name, request.sortKey, request.folderId])).toEqual([
      ["first", "000000", null],
      ["inner", "000000", folder?.id],
      ["last", "000003", null],
    ]);
    expect(result.requests[0]?.id).toMatch(/^req_[0-9a-f-]{36}$/);
    expect(result.requests[0]).toMatchObject({ formatVersion: 1, deprecated: false, collectionId: collectionDoc?.id });
    expect(result.failures).toEqual([{ name: "Item", reason: "This item could not be read." }]);
    expect(result.counts).toEqual({
      environments: 0,
      history: 0,
      requests: 3,
      folders: 1,
      variables: 2,
      secrets: ["key", "inner"],
      collections: ["Shop"],
    });
    expect(result).toMatchObject({ format: "postman", imported: 7, total: 8, dryRun: false, environments: [] });
  });

  test("previewing twice gives the same counts with different ids", async () => {
    const text = collection([get("a"), { name: "f", item: [] }]);
    const one = await run(text);
    const two = await run(text);
    expect(one.counts).toEqual(two.counts);
    expect(one.collections[0]?.id).not.toBe(two.collections[0]?.id);
    expect(one.requests[0]?.id).not.toBe(two.requests[0]?.id);
  });

  test.each([
    ["  __ZEM_x", "Names starting with __zem_ are reserved."],
    ["x".repeat(201), "The name is too long."],
  ])("a collection named %j gives one failure and nothing else", async (name, reason) => {
    const result = await run(collection([get("a")], { variable: [{ key: "v", value: "1" }] }, name));
    expect(result).toMatchObject({ imported: 0, total: 1, collections: [], folders: [], requests: [] });
    expect(result.failures).toEqual([{ name: "collection", reason }]);
    expect(result.counts).toEqual({
      environments: 0,
      history: 0,
      requests: 0,
      folders: 0,
      variables: 0,
      secrets: [],
      collections: [],
    });
  });

  test.each([
    [undefined, "Imported collection"],
    [42, "Imported collection"],
    ["  Shop  ", "Shop"],
    ["x".repeat(200), "x".repeat(200)],
  ])("collection name %j reads as %j", async (name, expected) => {
    expect((await run(collection([], {}, name))).collections[0]?.name).toBe(expected);
  });
});

describe("names and folders", () => {
  test("a folder whose name fails is skipped with its contents", async () => {
    const result = await run(collection([{ name: "__zem_f", item: [get("a"), get("b")] }, get("c")]));
    expect(result.failures).toEqual([{ name: "__zem_f", reason: "Names starting with __zem_ are reserved." }]);
    expect(result.requests.map((request) => [request.name, request.sortKey])).toEqual([["c", "000001"]]);
  });

  test.each([
    [{ name: "  ", request: "https://h/" }, "Untitled request"],
    [{ request: "https://h/" }, "Untitled request"],
    [{ name: " spaced ", request: "https://h/" }, "spaced"],
  ])("request name %#", async (item, name) => {
    expect(onlyRequest(await run(collection([item]))).name).toBe(name);
  });

  test("an unnamed folder is 'Untitled folder'; a long request name fails under its cut name", async () => {
    const long = `  ${"n".repeat(300)}`;
    const result = await run(collection([{ item: [] }, { name: long, request: "https://h/" }]));
    expect(result.folders[0]?.name).toBe("Untitled folder");
    expect(result.failures).toEqual([{ name: "n".repeat(200), reason: "The name is too long." }]);
  });

  test("an item without a readable request fails", async () => {
    expect((await run(collection([{ name: "x", request: 5 }, { name: "y" }]))).failures).toEqual([
      { name: "x", reason: "This request could not be read." },
      { name: "y", reason: "This request could not be read." },
    ]);
  });
});

describe("variables", () => {
  test.each([
    [[7], [{ name: "variable", reason: "This variable could not be read." }]],
    [[{ key: "1a", value: "" }], [{ name: "1a", reason: "Variable keys must start with a letter or underscore." }]],
    [[{ key: "", value: "" }], [{ name: "variable", reason: "Variable keys must start with a letter or underscore." }]],
    [[{ key: "a b" }], [{ name: "a b", reason: "Variable keys must start with a letter or underscore." }]],
    [
      [{ key: `a${"b".repeat(128)}` }],
      [{ name: `a${"b".repeat(128)}`, reason: "Variable keys must start with a letter or underscore." }],
    ],
    [[{ key: "__Zem_a" }], [{ name: "__Zem_a", reason: "Names starting with __zem_ are reserved." }]],
    [[{ key: "a", value: "x{{ __ZEM_token}}" }], [{ name: "a", reason: "Names starting with __zem_ are reserved." }]],
    [[{ key: "a", value: "x".repeat(8193) }], [{ name: "a", reason: "This variable value is too long." }]],
    [
      [
        { key: "a", value: "1" },
        { key: "a", value: "2" },
      ],
      [{ name: "a", reason: "Variable keys must be unique." }],
    ],
  ])("%#", async (variable, failures) => {
    expect((await run(collection([], { variable }))).failures).toEqual(failures);
  });

  test("types, flags and values read as text", async () => {
    const variable = [
      { key: "a", value: 5, disabled: true },
      { key: "b", value: null, type: "SECRET" },
      { key: "c", value: { x: 1 }, disabled: 0 },
      { key: `a${"b".repeat(127)}`, value: "x".repeat(8192), disabled: "yes" },
    ];
    const [first, second, third, fourth] = (await run(collection([], { variable }))).collections[0]?.variables ?? [];
    expect(first).toEqual({ key: "a", value: "5", secret: false, enabled: false });
    expect(second).toEqual({ key: "b", value: "", secret: true, enabled: true, hasValue: false, secretEdit: "set" });
    expect(third).toEqual({ key: "c", value: '{"x":1}', secret: false, enabled: true });
    expect(fourth?.enabled).toBe(false);
  });
});

describe("scripts and deprecation", () => {
  const kept = (preRequest?: string, postResponse?: string) => ({
    ...(preRequest === undefined ? {} : { preRequest: { source: preRequest, imported: true } }),
    ...(postResponse === undefined ? {} : { postResponse: { source: postResponse, imported: true } }),
  });
  test.each([
    ["blank lines", [{ listen: "test", script: { exec: ["", "  "] } }], undefined, []],
    [
      "lines of a test",
      [{ listen: "test", script: { exec: ["pm.test()", "x"] } }],
      kept(undefined, "pm.test()\nx"),
      [],
    ],
    ["one text", [{ listen: "prerequest", script: { exec: "x" } }], kept("x"), []],
    ["a script given as text", [{ listen: "test", script: "y" }], kept(undefined, "y"), []],
    [
      "two of one kind, joined",
      [
        { listen: "test", script: "a" },
        { listen: "test", script: "b" },
      ],
      kept(undefined, "a\nb"),
      [],
    ],
    ["an unreadable exec and an unreadable event", [{ listen: "test", script: { exec: 5 } }, "x"], undefined, []],
    ["an unknown listen", [{ listen: "later", script: "z" }], undefined, []],
    [
      "a disabled script",
      [{ listen: "test", disabled: true, script: "z" }],
      undefined,
      [{ name: "r test script", reason: "Disabled scripts are not imported." }],
    ],
    [
      "a script kept elsewhere",
      [{ listen: "prerequest", script: { src: "https://example.com/s.js" } }],
      undefined,
      [{ name: "r pre-request script", reason: "Scripts kept in another file are not imported." }],
    ],
    [
      "a script over 1 MB",
      [{ listen: "test", script: "x".repeat(1_048_577) }],
      undefined,
      [{ name: "r test script", reason: "The script is longer than 1 MB." }],
    ],
  ])("%s", async (_what, event, scripts, failures) => {
    const result = await run(collection([{ ...get("r"), event }]));
    expect(result.requests).toHaveLength(1);
    expect(result.requests[0]?.scripts).toEqual(scripts);
    expect(result.failures).toEqual(failures);
  });

  test("collection and folder scripts are kept on them", async () => {
    const event = [{ listen: "test", script: { exec: ["x"] } }];
    const result = await run(collection([{ name: "F", item: [], event }], { event }));
    expect(result.failures).toEqual([]);
    expect(result.collections[0]?.scripts).toEqual(kept(undefined, "x"));
    expect(result.folders[0]?.scripts).toEqual(kept(undefined, "x"));
  });

  test.each([
    [{ deprecated: true }, true],
    [{ deprecated: "yes" }, false],
    [true, false],
  ])("_zembra %j gives deprecated %s", async (zembra, deprecated) => {
    expect(onlyRequest(await run(collection([{ ...get("r"), _zembra: zembra }]))).deprecated).toBe(deprecated);
  });
});

describe("one cURL command", () => {
  test("becomes a collection of one request", async () => {
    const result = await run("curl -u me:pw --data-urlencode 'q=a b&c' https://h.test/s");
    expect(result).toMatchObject({ format: "curl", imported: 2, total: 2, failures: [] });
    expect(result.collections[0]).toMatchObject({ name: "Imported cURL", sortKey: "z", variables: [] });
    expect(onlyRequest(result)).toMatchObject({
      name: "h.test",
      method: "POST",
      url: "https://h.test/s",
      sortKey: "000000",
      folderId: null,
      deprecated: false,
      formatVersion: 1,
      body: { mode: "urlencoded", content: "q=a+b%26c", rows: [{ key: "q", value: "a b&c", enabled: true }] },
    });
    expect(result.counts.secrets).toEqual(["h.test"]);
  });

  test("warnings become failures and a URL without a host names the request generically", async () => {
    const result = await run("curl -d a=1 -d @file.json h/x");
    expect(onlyRequest(result).name).toBe("Imported request");
    expect(result.failures).toEqual([{ name: "Imported request", reason: "file reads are not imported" }]);
  });

  test("a request that fails its checks creates no collection", async () => {
    const result = await run("curl -X 'M-SEARCH' https://h/");
    expect(result).toMatchObject({ imported: 0, total: 1, collections: [], requests: [] });
    expect(result.failures).toEqual([{ name: "h", reason: "Use an HTTP method such as GET or POST." }]);
  });
});
