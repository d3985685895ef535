import { describe, expect, test } from "vitest";
import type { Auth, KeyValueRow, RequestDraft } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { applyAuth, buildUrl, prepareRequest } from "../../src/workbench/prepare";
import { collection, environment, variable } from "./fixtures";

const row = (key: string, value: string, enabled = true): KeyValueRow => ({ key, value, enabled });
const secretState = { hasValue: true, secretEdit: "keep" } as const;

function draft(fields: Partial<RequestDraft>): RequestDraft {
  return { ...blankDraft("col_1", 1), url: "http://127.0.0.1/x", ...fields };
}

describe("buildUrl", () => {
  test.each([
    ["no scheme gets http", "example.com/a", [], "http://example.com/a"],
    ["surrounding blanks are trimmed", "  https://a.test/  ", [], "https://a.test/"],
    ["a blank in the path is %20", "a.test/x y", [], "http://a.test/x%20y"],
    ["the fragment is dropped", "http://a.test/p#frag?x=1", [], "http://a.test/p"],
    ["params appended, a space as a form writes it", "a.test/s", [row("q", "x y")], "http://a.test/s?q=x+y"],
    // Rows hold decoded text and are encoded once: an escape typed into a row is sent as typed text.
    [
      "params encoded once",
      "a.test",
      [row("q", "✓"), row("sig", "a+b="), row("p", "%20")],
      "http://a.test/?q=%E2%9C%93&sig=a%2Bb%3D&p=%2520",
    ],
    [
      "the URL's own escapes are kept",
      "a.test/s?sig=a%2Bb%3D&q=%E2%9C%93",
      [],
      "http://a.test/s?sig=a%2Bb%3D&q=%E2%9C%93",
    ],
    ["after an existing query", "a.test/s?a=1", [row("b", "2"), row("c", "&=")], "http://a.test/s?a=1&b=2&c=%26%3D"],
    [
      "only unreserved characters stay; braces are kept readable",
      "a.test",
      [row("k", "-_.~!*'(){}")],
      "http://a.test/?k=-_.~%21%2A%27%28%29{}",
    ],
    ["a scheme in upper case is kept", "HTTPS://a.test", [], "https://a.test/"],
    ["another scheme is left for the core", "ftp://a.test/x", [], "ftp://a.test/x"],
    ["a lone surrogate does not throw", "a.test", [row("k", "\uD800")], "http://a.test/?k=%EF%BF%BD"],
  ])("%s", (_name, text, params, expected) => {
    expect(buildUrl(text, params)).toEqual({ ok: true, value: expected });
  });

  test.each([
    ["", "Enter a URL."],
    ["   ", "Enter a URL."],
    ["http://", "Enter a full URL, like http://localhost:3000 or https://api.example.com."],
    ["a b:c", "Enter a full URL, like http://localhost:3000 or https://api.example.com."],
  ])("%j fails", (text, message) => {
    expect(buildUrl(text, [])).toEqual({ ok: false, message });
  });
});

describe("applyAuth", () => {
  const none = { mode: "none", content: "" } as const;

  test.each<[string, Auth, KeyValueRow[], KeyValueRow[], KeyValueRow[]]>([
    [
      "basic of ü:p is the base64 of its UTF-8 bytes",
      { type: "basic", username: "ü", password: "p", ...secretState },
      [],
      [row("Authorization", "Basic w7w6cA==")],
      [],
    ],
    [
      "basic whose password is not in hand adds nothing",
      { type: "basic", username: "u", password: null, ...secretState },
      [],
      [],
      [],
    ],
    [
      "basic with a user name and an empty password sends both, as curl -u KEY: does",
      { type: "basic", username: "KEY", password: "", ...secretState },
      [],
      [row("Authorization", `Basic ${btoa("KEY:")}`)],
      [],
    ],
    ["basic with neither adds nothing", { type: "basic", username: "", password: "", ...secretState }, [], [], []],
    [
      "bearer is not doubled by an enabled authorization row",
      { type: "bearer", token: "t", ...secretState },
      [row("authorization", "mine")],
      [row("authorization", "mine")],
      [],
    ],
    [
      "a disabled authorization row does not stop bearer",
      { type: "bearer", token: "t", ...secretState },
      [row("Authorization", "off", false)],
      [row("Authorization", "off", false), row("Authorization", "Bearer t")],
      [],
    ],
    ["an empty token adds nothing", { type: "bearer", token: "", ...secretState }, [], [], []],
    [
      "apikey in a header after the user's rows",
      { type: "apikey", key: "X-Key", value: "v", in: "header", ...secretState },
      [row("A", "1")],
      [row("A", "1"), row("X-Key", "v")],
      [],
    ],
    [
      "apikey header not added over an enabled namesake",
      { type: "apikey", key: "X-Key", value: "v", in: "header", ...secretState },
      [row("x-key", "mine")],
      [row("x-key", "mine")],
      [],
    ],
    [
      "apikey in the query is appended even over a namesake",
      { type: "apikey", key: "k", value: "v", in: "query", ...secretState },
      [],
      [],
      [row("k", "v")],
    ],
  ])("%s", (_name, auth, headers, expectedHeaders, expectedParams) => {
    const applied = applyAuth([], headers, none, auth);
    expect(applied.headers).toEqual(expectedHeaders);
    expect(applied.params).toEqual(expectedParams);
    expect(applied.body).toBeNull();
  });

  test.each([
    [
      "urlencoded rows are URL-encoded, braces unescaped",
      { mode: "urlencoded", content: "", rows: [row("a", "x y!"), row("b", "{c}")] },
      "a=x+y%21&b={c}",
    ],
    [
      "rows with a blank key are never sent",
      { mode: "urlencoded", content: "", rows: [row("a", "1"), row("", "v"), row("  ", "w")] },
      "a=1",
    ],
    ["blank pieces of form text are not sent", { mode: "urlencoded", content: "a=1&=&=v&&b=2" }, "a=1&b=2"],
    ["form text without rows is read from content", { mode: "urlencoded", content: "a=1&b=2" }, "a=1&b=2"],
    ["json as typed", { mode: "json", content: '{"a": 1}' }, '{"a": 1}'],
    ["raw as typed", { mode: "raw", content: "  x " }, "  x "],
  ] as const)("body: %s", (_name, body, expected) => {
    expect(
      applyAuth([], [], { ...body, rows: "rows" in body ? [...body.rows] : undefined }, { type: "none" }).body,
    ).toBe(expected);
  });
});

describe("prepareRequest", () => {
  const env = environment("env", [variable("host", "127.0.0.1:8080"), variable("tok", "s", { secret: true })]);
  const col = collection("col_1", { variables: [variable("path", "items")] });

  test("fills enabled rows, skips disabled ones and blank keys, and keeps the method as typed", () => {
    const prepared = prepareRequest(
      draft({
        method: "post",
        url: "{{host}}/{{path}}",
        params: [row("q", "{{path}}"), row("off", "{{nope}}", false), row("", "skipped"), row(" ", "{{nope}}")],
        headers: [row("X-A", "{{path}}"), row("  ", "blank"), row("X-Off", "{{nope}}", false), row(" X-Pad ", "v")],
        body: { mode: "json", content: '{"p":"{{path}}"}' },
      }),
      [env, col],
    );
    expect(prepared).toEqual({
      ok: true,
      value: {
        method: "post",
        url: "http://127.0.0.1:8080/items?q=items",
        headers: [
          { name: "X-A", value: "items" },
          { name: " X-Pad ", value: "v" },
          { name: "Content-Type", value: "application/json" },
        ],
        body: '{"p":"items"}',
        hasSecrets: false,
      },
    });
  });

  test("a key that fills to blank is dropped like a blank one, in params, headers and form bodies", () => {
    const blank = environment("env", [variable("none", "")]);
    const prepared = prepareRequest(
      draft({
        params: [row("{{none}}", "p"), row("q", "1")],
        headers: [row("{{ none }}", "h")],
        body: { mode: "urlencoded", content: "", rows: [row("{{none}}", "f"), row("f", "2")] },
      }),
      [blank],
    );
    // The only header is the form body's own type.
    expect(prepared).toMatchObject({
      ok: true,
      value: {
        url: "http://127.0.0.1/x?q=1",
        headers: [{ name: "Content-Type", value: "application/x-www-form-urlencoded" }],
        body: "f=2",
      },
    });
  });

  test.each<[string, Partial<RequestDraft>, boolean]>([
    ["a secret variable in a header", { headers: [row("X", "{{tok}}")] }, true],
    ["a secret variable in the URL", { url: "http://127.0.0.1/{{tok}}" }, true],
    ["any auth but none, even without a value", { auth: { type: "bearer", token: null, ...secretState } }, true],
    ["plain rows only", { headers: [row("X", "{{path}}")] }, false],
  ])("hasSecrets: %s", (_name, fields, expected) => {
    const prepared = prepareRequest(draft(fields), [env, col]);
    expect(prepared.ok && prepared.value.hasSecrets).toBe(expected);
  });

  test.each<[string, Partial<RequestDraft>, string]>([
    ["an unknown variable in a param", { params: [row("a", "{{nope}}")] }, "Unknown variable '{{nope}}'."],
    ["an empty URL", { url: " " }, "Enter a URL."],
    [
      "a reference in the bearer token",
      { auth: { type: "bearer", token: "{{gone}}", ...secretState } },
      "Unknown variable '{{gone}}'.",
    ],
    [
      "the first failure in order: params before URL",
      { url: "{{a}}", params: [row("b", "{{b}}")] },
      "Unknown variable '{{b}}'.",
    ],
  ])("fails: %s", (_name, fields, message) => {
    const code = message.startsWith("Unknown variable") ? { code: "unknown_variable" } : {};
    expect(prepareRequest(draft(fields), [env, col])).toEqual({ ok: false, message, ...code });
  });

  test("a body of mode none is never resolved", () => {
    const prepared = prepareRequest(draft({ body: { mode: "none", content: "{{nope}}" } }), [env, col]);
    expect(prepared.ok && prepared.value.body).toBeNull();
  });

  test("form rows are filled and only enabled ones are sent", () => {
    const prepared = prepareRequest(
      draft({
        body: { mode: "urlencoded", content: "", rows: [row("p", "{{path}} x"), row("off", "{{nope}}", false)] },
      }),
      [env, col],
    );
    expect(prepared.ok && prepared.value.body).toBe("p=items+x");
  });

  test("a multipart form goes as parts, files by their path and typed by their name; a file body likewise", () => {
    const file = (key: string, src: string, contentType?: string): KeyValueRow => ({
      ...row(key, ""),
      type: "file",
      src,
      ...(contentType ? { contentType } : {}),
    });
    const rows = [
      row("p", "{{path}} x"),
      file("doc", "/data/{{path}}.JSON"),
      file("pic", "/data/pic", "image/png"),
      { ...row("t", "v"), contentType: " text/x-mine " },
      file("off", "/x", undefined),
    ];
    rows[4] = { ...(rows[4] as KeyValueRow), enabled: false };
    const form = prepareRequest(draft({ method: "POST", body: { mode: "form", content: "", rows } }), [env, col]);
    if (!form.ok) throw new Error(form.message);
    expect(form.value.body).toBeNull();
    expect(form.value.form).toEqual([
      { name: "p", value: "items x" },
      // A path is taken as written: variables are not filled into it.
      { name: "doc", file: "/data/{{path}}.JSON", contentType: "application/json" },
      { name: "pic", file: "/data/pic", contentType: "image/png" },
      { name: "t", value: "v", contentType: "text/x-mine" },
    ]);
    expect(form.value.headers.some((header) => header.name.toLowerCase() === "content-type")).toBe(false);

    const typed = (src: string, headers: KeyValueRow[] = []) => {
      const prepared = prepareRequest(draft({ method: "PUT", headers, body: { mode: "file", content: "", src } }), [
        env,
        col,
      ]);
      if (!prepared.ok) throw new Error(prepared.message);
      return [prepared.value.file, prepared.value.body, prepared.value.headers.map((header) => header.value)];
    };
    expect(typed("/up/a.png")).toEqual(["/up/a.png", null, ["image/png"]]);
    expect(typed("/up/noext")).toEqual(["/up/noext", null, ["application/octet-stream"]]);
    expect(typed("/up/a.png", [row("Content-Type", "text/plain")])).toEqual(["/up/a.png", null, ["text/plain"]]);
  });

  test("path variables are filled from their rows, encoded for a path segment", () => {
    const prepared = prepareRequest(
      draft({
        url: "{{host}}/users/:id/files/{name}.json/:off/:none?x=:id",
        pathVariables: [row("id", "{{path}} 1/2"), row("name", "ü"), row("off", "x", false), row("unused", "u")],
      }),
      [env, col],
    );
    expect(prepared.ok && prepared.value.url).toBe(
      "http://127.0.0.1:8080/users/items%201%2F2/files/%C3%BC.json/:off/:none?x=:id",
    );
  });

  test("a body is labelled with its type unless the user's rows give one; raw text and empty bodies are not", () => {
    const typeOf = (fields: Partial<RequestDraft>) => {
      const prepared = prepareRequest(draft({ method: "POST", ...fields }), [env, col]);
      if (!prepared.ok) throw new Error(prepared.message);
      return prepared.value.headers.filter((header) => header.name.toLowerCase() === "content-type");
    };
    expect(typeOf({ body: { mode: "json", content: "{}" } })).toEqual([
      { name: "Content-Type", value: "application/json" },
    ]);
    const form = { name: "Content-Type", value: "application/x-www-form-urlencoded" };
    expect(typeOf({ body: { mode: "urlencoded", content: "a=1" } })).toEqual([form]);
    // A multipart form is labelled with its boundary as it goes out.
    expect(typeOf({ body: { mode: "form", content: "", rows: [row("a", "1")] } })).toEqual([]);
    expect(typeOf({ body: { mode: "raw", content: "x" } })).toEqual([]);
    expect(typeOf({ body: { mode: "json", content: "" } })).toEqual([]);
    const mine = [row("content-type", "application/vnd.x+json")];
    expect(typeOf({ headers: mine, body: { mode: "json", content: "{}" } })).toEqual([
      { name: "content-type", value: "application/vnd.x+json" },
    ]);
    // A disabled row of the user's is not sent, so the body's own type is.
    expect(
      typeOf({ headers: [row("Content-Type", "text/plain", false)], body: { mode: "json", content: "{}" } }),
    ).toEqual([{ name: "Content-Type", value: "application/json" }]);
  });

  test("basic auth is filled from variables and added after the user's headers", () => {
    const prepared = prepareRequest(
      draft({
        headers: [row("A", "1")],
        auth: { type: "basic", username: "{{path}}", password: "{{tok}}", ...secretState },
      }),
      [env, col],
    );
    expect(prepared.ok && prepared.value.headers).toEqual([
      { name: "A", value: "1" },
      { name: "Authorization", value: `Basic ${btoa("items:s")}` },
    ]);
  });
});
