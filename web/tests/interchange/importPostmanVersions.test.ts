// Postman v1 collections converted, and v2.0 read as v2.1.
import { describe, expect, test } from "vitest";
import { resolveAuth } from "../../src/workbench/inheritedAuth";
import { run } from "./importHelpers";

const v1 = {
  id: "c1",
  name: "Legacy",
  order: ["r_top"],
  folders_order: ["f_outer"],
  folders: [
    { id: "f_outer", name: "Outer", order: ["r_form"], folders_order: ["f_inner"] },
    {
      id: "f_inner",
      name: "Inner",
      order: ["r_raw"],
      auth: { type: "bearer", bearer: [{ key: "token", value: "T" }] },
    },
  ],
  variables: [{ key: "host", value: "h.test" }],
  requests: [
    {
      id: "r_top",
      name: "Top",
      method: "GET",
      url: "https://{{host}}/top?x=1",
      headers: "Accept: application/json\n// X-Off: 1\n",
      currentHelper: "basicAuth",
      helperAttributes: { username: "u", password: "p" },
      preRequestScript: "console.log(1)",
    },
    {
      id: "r_form",
      name: "Form",
      method: "POST",
      url: "https://h.test/form",
      dataMode: "params",
      data: [
        { key: "a", value: "1", type: "text" },
        { key: "f", value: "", type: "file" },
        { key: "off", value: "2", type: "text", enabled: false },
      ],
      headerData: [{ key: "X-One", value: "1" }],
    },
    {
      id: "r_raw",
      name: "Raw",
      method: "PUT",
      url: "https://h.test/raw",
      dataMode: "raw",
      rawModeData: '{"a":1}',
      dataOptions: { raw: { language: "json" } },
      queryParams: [{ key: "q", value: "v", enabled: true }],
    },
    { id: "r_orphan", name: "Orphan", method: "DELETE", url: "https://h.test/gone", dataMode: "binary" },
  ],
};

describe("a Postman v1 collection", async () => {
  const result = await run(JSON.stringify(v1));
  const named = (name: string) => result.requests.find((request) => request.name === name);

  test("folders, their nesting and order, and requests no list names", () => {
    expect(result).toMatchObject({ format: "postman", label: "Postman collection v1" });
    expect(result.collections[0]).toMatchObject({ name: "Legacy", variables: [{ key: "host", value: "h.test" }] });
    const [outer, inner] = result.folders;
    expect([outer?.name, inner?.name, inner?.parentId]).toEqual(["Outer", "Inner", outer?.id]);
    expect(result.requests.map((request) => [request.name, request.folderId])).toEqual([
      ["Raw", inner?.id],
      ["Form", outer?.id],
      ["Top", null],
      ["Orphan", null],
    ]);
  });

  test("requests: header text, helpers, bodies by data mode, query rows", () => {
    expect(named("Top")).toMatchObject({
      url: "https://{{host}}/top",
      params: [{ key: "x", value: "1", enabled: true }],
      auth: { type: "basic", username: "u", password: "p" },
      scripts: { preRequest: { source: "console.log(1)", imported: true } },
    });
    expect(named("Top")?.headers.map((row) => [row.key, row.value, row.enabled])).toEqual([
      ["Accept", "application/json", true],
      ["X-Off", "1", false],
    ]);
    expect(named("Form")?.body).toMatchObject({ mode: "form", content: "a=1" });
    expect(named("Form")?.body.rows?.map((row) => [row.key, row.enabled])).toEqual([
      ["a", true],
      ["off", false],
    ]);
    // The folder's authorisation stays on the folder; the request inherits it.
    const raw = named("Raw");
    expect(raw).toMatchObject({
      body: { mode: "json", content: '{"a":1}' },
      params: [{ key: "q", value: "v" }],
      auth: { type: "inherit" },
    });
    expect(raw && resolveAuth(raw.auth, raw, result)).toMatchObject({
      auth: { type: "bearer", token: "T" },
      source: { kind: "folder", name: "Inner" },
    });
    expect(result.failures).toEqual([
      { name: "Form", reason: "file fields are not imported" },
      { name: "Orphan", reason: "This body mode is not imported." },
    ]);
  });
});

test("a Postman v2.0 collection: object auth, string host and path, description objects", async () => {
  const result = await run(
    JSON.stringify({
      info: { name: "Two", schema: "https://schema.getpostman.com/json/collection/v2.0.0/collection.json" },
      auth: { type: "apikey", apikey: { key: "X-K", value: "v", in: "header" } },
      item: [
        {
          name: "r",
          request: {
            method: "POST",
            url: {
              protocol: "https",
              host: "api.test",
              path: "/v1/users",
              query: [{ key: "a", value: "b", description: { content: "d" } }],
            },
            header: [
              { key: "X-K", value: "dropped" },
              { key: "Y", value: "kept" },
            ],
          },
        },
      ],
    }),
  );
  expect(result.label).toBe("Postman collection v2.0");
  expect(result.requests[0]).toMatchObject({
    url: "https://api.test/v1/users",
    params: [{ key: "a", value: "b", description: "d" }],
    headers: [{ key: "Y", value: "kept" }],
    auth: { type: "inherit" },
  });
  expect(result.collections[0]?.auth).toEqual({
    type: "apikey",
    key: "X-K",
    value: "v",
    in: "header",
    hasValue: true,
    secretEdit: "set",
  });
});
