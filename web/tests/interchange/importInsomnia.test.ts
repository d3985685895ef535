// Insomnia v4 exports, YAML or JSON: workspaces, request groups, requests and
// environments, with the template language rewritten to ours.
import { readFileSync } from "node:fs";
import { describe, expect, test } from "vitest";
import { CORE_SCHEMA, load, mergeTag } from "js-yaml";
import { rewriteTemplates } from "../../src/interchange/insomnia/templates";
import { refusal, run } from "./importHelpers";

const exported = readFileSync(new URL("./fixtures/insomnia.yaml", import.meta.url), "utf8");

describe("an Insomnia v4 export", async () => {
  const result = await run(exported);
  const named = (name: string) => result.requests.find((request) => request.name === name);

  test("a workspace as a collection, groups as nested folders, in Insomnia's order", () => {
    expect(result).toMatchObject({ format: "insomnia", label: "Insomnia v4 · 1 workspace" });
    expect(result.collections.map((collection) => collection.name)).toEqual(["Shop"]);
    const [admin, reports] = result.folders;
    expect([admin?.name, admin?.parentId, admin?.sortKey]).toEqual(["Admin", null, "000001"]);
    expect([reports?.name, reports?.parentId]).toEqual(["Reports", admin?.id]);
    expect(named("Log in")).toMatchObject({ folderId: null, sortKey: "000000" });
    expect(result.requests.filter((r) => r.folderId === admin?.id).map((r) => r.name)).toEqual([
      "Upload",
      "OAuth thing",
    ]);
  });

  test("requests with their bodies, rows and authorisation; references rewritten", () => {
    expect(named("Log in")).toMatchObject({
      method: "POST",
      url: "{{baseUrl}}/login",
      body: { mode: "json", content: '{"user": "{{user}}"}' },
      auth: { type: "bearer", token: "{{token}}" },
      description: "Starts a session.",
    });
    const report = named("Monthly report");
    expect(report?.url).toBe("{{baseUrl}}/reports");
    expect(report?.params.map((row) => [row.key, row.value, row.enabled])).toEqual([
      ["month", "{{month}}", true],
      ["x", " y", true],
      ["format", "csv", true],
      ["debug", "1", false],
    ]);
    // An empty authentication inherits the folder's.
    expect(report?.auth).toMatchObject({ type: "basic", username: "{{adminUser}}", password: "secret" });
    expect(named("Upload")?.body).toMatchObject({ mode: "form", content: "note=hello" });
    expect(named("Upload")?.auth).toMatchObject({ type: "apikey", key: "X-Key", in: "header" });
    expect(named("OAuth thing")?.auth).toEqual({ type: "none" });
  });

  test("the base environment and each sub-environment over it", () => {
    const variables = (name: string) =>
      result.environments.find((environment) => environment.name === name)?.variables.map((v) => `${v.key}=${v.value}`);
    expect(result.environments.map((environment) => environment.name)).toEqual([
      "Shop · Base Environment",
      "Shop · Production",
      "Shop · Development",
    ]);
    expect(variables("Shop · Production")).toEqual([
      "baseUrl=https://prod.shop.test",
      "month=03",
      "nested.region=eu",
      "nested.limits.daily=5",
      "token={{nested.region}}-t",
    ]);
    expect(variables("Shop · Development")?.[0]).toBe("baseUrl=http://localhost:3000");
    expect(result.environments[0]?.id).toMatch(/^tmp_env_/);
    expect(result.counts.environments).toBe(3);
    expect(result.imported).toBe(1 + 2 + 4 + 3);
  });

  test("what has no equivalent is reported", () => {
    expect(result.failures).toEqual([
      { name: "Admin", reason: "folder environments are not imported" },
      { name: "Monthly report", reason: "template tags are not imported" },
      { name: "Upload", reason: "file fields are not imported" },
      { name: "OAuth thing", reason: "This auth type is not imported." },
      { name: "Live feed", reason: "WebSocket requests are not imported." },
    ]);
  });

  test("the same export as JSON reads the same", async () => {
    const json = await run(JSON.stringify(load(exported, { schema: CORE_SCHEMA.withTags(mergeTag) })));
    expect(json.requests.map((r) => [r.name, r.url, r.body])).toEqual(
      result.requests.map((r) => [r.name, r.url, r.body]),
    );
    expect(json.failures).toEqual(result.failures);
  });
});

describe("templates and versions", () => {
  test.each([
    ["{{ _.base_url }}/x", "{{base_url}}/x", false],
    ["{{_.a.b}}", "{{a.b}}", false],
    ["{{ name }}", "{{name}}", false],
    [
      "{% response 'body', 'req_1', 'b64::JC50b2tlbg==::46b', 'never', 60 %}",
      "{% response 'body', 'req_1', 'b64::JC50b2tlbg==::46b', 'never', 60 %}",
      true,
    ],
    ["{{ _.x | upper }}", "{{ _.x | upper }}", true],
    ["plain", "plain", false],
  ])("%j", (text, rewritten, tags) => {
    expect(rewriteTemplates(text)).toEqual({ text: rewritten, tags });
  });

  /** A v4 export of these resources, as JSON. */
  const exportOf = (resources: Record<string, unknown>[]) =>
    JSON.stringify({ _type: "export", __export_format: 4, resources });

  test("two workspaces make two collections; an orphan request is reported", async () => {
    const result = await run(
      exportOf([
        { _id: "wrk_a", _type: "workspace", name: "A" },
        { _id: "wrk_b", _type: "workspace", name: "B" },
        { _id: "req_1", _type: "request", parentId: "wrk_b", name: "one", url: "https://h/" },
        { _id: "req_2", _type: "request", parentId: "fld_gone", name: "lost", url: "https://h/" },
      ]),
    );
    expect(result.collections.map((c) => c.name)).toEqual(["A", "B"]);
    expect(result.requests[0]?.collectionId).toBe(result.collections[1]?.id);
    expect(result.failures).toEqual([{ name: "lost", reason: "This item is not in any workspace." }]);
    expect(result.counts.collections).toEqual(["A", "B"]);
  });

  test("a GraphQL body comes in as one, its variables and operation name apart", async () => {
    const text = JSON.stringify({
      query: "query A($id: ID) { a(id: $id) }",
      variables: { id: "{{ _.id }}" },
      operationName: "A",
    });
    const result = await run(
      exportOf([
        { _id: "wrk_a", _type: "workspace", name: "A" },
        {
          _id: "req_1",
          _type: "request",
          parentId: "wrk_a",
          name: "q",
          method: "POST",
          url: "https://h/graphql",
          body: { mimeType: "application/graphql", text },
        },
      ]),
    );
    expect(result.requests[0]?.body).toEqual({
      mode: "graphql",
      content: "query A($id: ID) { a(id: $id) }",
      graphql: { variables: '{\n  "id": "{{id}}"\n}', operationName: "A" },
    });
  });

  test("newer Insomnia files are refused with the version to use", async () => {
    expect((await refusal("type: collection.insomnia.rest/5.0\nname: x\n")).message).toBe(
      "Only Insomnia v4 exports can be imported. Export the data in the Insomnia v4 format.",
    );
  });
});
