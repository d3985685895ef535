import { describe, expect, test } from "vitest";
import {
  axiosSnippet,
  buildSnippet,
  curlSnippet,
  fetchSnippet,
  pythonSnippet,
  SNIPPET_TARGETS,
} from "../../src/interchange/snippets/builders";
import type { SnippetRequest } from "../../src/interchange/snippets/prepareSnippet";
import { prepareSnippet } from "../../src/interchange/snippets/prepareSnippet";
import { pythonLiteral, shellQuote } from "../../src/interchange/snippets/quoting";
import { withFormRows } from "../../src/model/body";
import type { Auth, Variable } from "../../src/model/documents";
import { auths, row } from "./fixtures";

const JOIN = " \\\n  ";

function snippetRequest(draft: Partial<SnippetRequest["draft"]> = {}, variables: Variable[] = []): SnippetRequest {
  return {
    draft: {
      method: "GET",
      url: "https://h.test/items",
      params: [],
      headers: [],
      body: { mode: "none", content: "" },
      auth: { type: "none" },
      ...draft,
    },
    variables,
  };
}

const plain = (key: string, value: string | null, extra: Partial<Variable> = {}): Variable => ({
  key,
  value,
  enabled: true,
  secret: false,
  ...extra,
});

const example = snippetRequest({
  method: "POST",
  url: "https://h.test/items",
  headers: [row("Accept", "application/json")],
  auth: auths.bearer,
  body: { mode: "json", content: '{"a":1}' },
});

describe("the worked example", () => {
  test("cURL", () => {
    expect(curlSnippet(example)).toBe(
      [
        "curl -X POST 'https://h.test/items'",
        "-H 'Accept: application/json'",
        "-H 'Authorization: Bearer <SECRET:token>'",
        "-H 'Content-Type: application/json'",
        `--data '{"a":1}'`,
      ].join(JOIN),
    );
  });

  test("fetch", () => {
    expect(fetchSnippet(example)).toBe(
      [
        'await fetch("https://h.test/items", {',
        '  method: "POST",',
        '  headers: { "Accept": "application/json", "Authorization": "Bearer <SECRET:token>", "Content-Type": "application/json" },',
        '  body: JSON.stringify({"a":1})',
        "});",
      ].join("\n"),
    );
  });

  test("axios", () => {
    expect(axiosSnippet(example)).toBe(
      [
        "await axios({",
        '  method: "post",',
        '  url: "https://h.test/items",',
        '  headers: { "Accept": "application/json", "Authorization": "Bearer <SECRET:token>", "Content-Type": "application/json" },',
        '  data: {"a":1}',
        "});",
      ].join("\n"),
    );
  });

  test("Python", () => {
    expect(pythonSnippet(example)).toBe(
      [
        "import requests",
        "",
        "requests.request(",
        '    "POST",',
        '    "https://h.test/items",',
        '    headers={"Accept": "application/json", "Authorization": "Bearer <SECRET:token>", "Content-Type": "application/json"},',
        '    json={"a": 1}',
        ")",
      ].join("\n"),
    );
  });

  test("the targets in the dialog's order", () => {
    expect(SNIPPET_TARGETS.map((target) => target.label)).toEqual(["cURL", "fetch", "axios", "Python"]);
    expect(buildSnippet("curl", example)).toBe(curlSnippet(example));
  });
});

describe("authorisation and secrets", () => {
  const authHeader = (auth: Auth, variables: Variable[] = []) =>
    prepareSnippet(snippetRequest({ auth }, variables)).headers.find((header) => header.key === "Authorization")?.value;

  test.each([
    [{ ...auths.bearer, token: "{{tok}}" }, [plain("tok", "abc")], "Bearer abc"],
    [{ ...auths.bearer, token: "{{ tok }}" }, [plain("tok", "abc")], "Bearer abc"],
    [{ ...auths.bearer, token: "{{tok}}" }, [plain("tok", "abc", { secret: true })], "Bearer <SECRET:tok>"],
    [{ ...auths.bearer, token: "{{tok}}" }, [plain("tok", null)], "Bearer <SECRET:tok>"],
    [{ ...auths.bearer, token: "{{tok}}" }, [], "Bearer {{tok}}"],
    [{ ...auths.bearer, token: "{{tok}}" }, [plain("tok", "off", { enabled: false })], "Bearer {{tok}}"],
    [{ ...auths.bearer, token: " {{tok}}" }, [plain("tok", "abc")], "Bearer <SECRET:token>"],
    [{ ...auths.bearer, token: null }, [], "Bearer <SECRET:token>"],
    [{ ...auths.bearer, token: "" }, [], "Bearer <SECRET:token>"],
    [auths.basic, [], "Basic <SECRET:password>"],
    [{ ...auths.basic, username: "ü", password: "{{p}}" }, [plain("p", "p")], `Basic ${btoa("\u00c3\u00bc:p")}`],
    [
      { ...auths.basic, username: "{{u}}", password: "{{p}}" },
      [plain("u", "x", { secret: true }), plain("p", "p")],
      "Basic p",
    ],
  ])("%j with %j renders %j", (auth, variables, expected) => {
    expect(authHeader(auth, variables)).toBe(expected);
  });

  test("the first enabled variable wins: the environment's before the collection's", () => {
    const variables = [plain("host", "env", { enabled: false }), plain("host", "one"), plain("host", "two")];
    expect(prepareSnippet(snippetRequest({ url: "https://{{host}}/" }, variables)).url).toBe("https://one/");
  });

  test.each([
    [
      { type: "apikey", key: "", value: "x", in: "header", hasValue: true, secretEdit: "set" },
      "headers",
      "X-Api-Key",
      "<SECRET:value>",
    ],
    [{ type: "apikey", key: "k", value: "{{v}}", in: "query", hasValue: true, secretEdit: "set" }, "url", "k", "plain"],
  ] as [Auth, string, string, string][])("API key %j", (auth, where, name, value) => {
    const prepared = prepareSnippet(snippetRequest({ auth }, [plain("v", "plain")]));
    if (where === "headers") expect(prepared.headers).toEqual([{ key: name, value }]);
    else expect(prepared.url).toBe(`https://h.test/items?${name}=${value}`);
  });

  test("sensitive headers are never copied", () => {
    const headers = [row("Cookie", "a=1"), row("authorization", "x"), row("X-API-KEY", "k"), row("X", "1")];
    for (const target of SNIPPET_TARGETS) {
      const text = buildSnippet(target.id, snippetRequest({ headers }));
      expect(text).not.toMatch(/cookie|authorization|x-api-key/i);
      expect(text).toContain("X");
    }
  });
});

describe("URL, headers and bodies", () => {
  test.each([
    ["https://h.test/a?x=1#top", [row("y", "a b")], "https://h.test/a?x=1&y=a%20b#top"],
    ["https://h.test/a", [row("q", "1"), row("", "x"), row("off", "1", { enabled: false })], "https://h.test/a?q=1"],
    ["https://h.test/a#f", [], "https://h.test/a#f"],
    ["{{base}}/a", [row("k", "{{v}}")], "http://b/a?k=%3Cv%3E"],
  ])("%j with params gives %j", (url, params, expected) => {
    expect(prepareSnippet(snippetRequest({ url, params }, [plain("base", "http://b"), plain("v", "<v>")])).url).toBe(
      expected,
    );
  });

  test.each([
    ["", "GET"],
    ["patch", "PATCH"],
  ])("method %j is %j", (method, expected) => {
    expect(prepareSnippet(snippetRequest({ method })).method).toBe(expected);
  });

  test("a raw body with a single quote in cURL", () => {
    expect(curlSnippet(snippetRequest({ method: "POST", body: { mode: "raw", content: "it's" } }))).toBe(
      ["curl -X POST 'https://h.test/items'", "--data 'it'\\''s'"].join(JOIN),
    );
  });

  test("a body that curl would read as a file name is sent as written", () => {
    expect(curlSnippet(snippetRequest({ method: "POST", body: { mode: "raw", content: "@x" } }))).toContain(
      "--data-raw '@x'",
    );
  });

  test.each([["0"], ["false"], ["null"], ['""'], ["{broken"]])("a JSON body %j is written as text", (content) => {
    const request = snippetRequest({ method: "POST", body: { mode: "json", content } });
    expect(fetchSnippet(request)).toContain(`  body: ${JSON.stringify(content)}`);
    expect(axiosSnippet(request)).toContain(`  data: ${JSON.stringify(content)}`);
    expect(pythonSnippet(request)).toContain(`    data=${JSON.stringify(content)}`);
  });

  test("a form body: one cURL line per pair and the form content type, also for multipart", () => {
    const body = withFormRows("form", [row("a", "1 2"), row("b", "x&y"), row("c", "no", { enabled: false })]);
    const text = curlSnippet(snippetRequest({ method: "POST", body }));
    expect(text).toBe(
      [
        "curl -X POST 'https://h.test/items'",
        "-H 'Content-Type: application/x-www-form-urlencoded'",
        "--data-urlencode 'a=1 2'",
        "--data-urlencode 'b=x&y'",
      ].join(JOIN),
    );
    expect(fetchSnippet(snippetRequest({ method: "POST", body }))).toContain('body: "a=1+2&b=x%26y"');
  });

  test("an explicit content type is kept and not repeated", () => {
    const request = snippetRequest({
      method: "POST",
      headers: [row("content-type", "application/vnd+json")],
      body: { mode: "json", content: "[1]" },
    });
    expect(prepareSnippet(request).headers).toEqual([{ key: "content-type", value: "application/vnd+json" }]);
  });

  test.each([
    [{ mode: "none", content: "x" }],
    [{ mode: "raw", content: "" }],
    [withFormRows("urlencoded", [row("a", "1", { enabled: false })])],
  ])("no body for %j", (body) => {
    expect(prepareSnippet(snippetRequest({ body: body as SnippetRequest["draft"]["body"] })).body).toBeNull();
  });

  test("Python passes text beyond ASCII as UTF-8 bytes", () => {
    const request = (content: string) => snippetRequest({ method: "POST", body: { mode: "raw", content } });
    expect(pythonSnippet(request("plain"))).toContain('    data="plain"\n');
    expect(pythonSnippet(request("café"))).toContain('    data="café".encode()\n');
  });

  test("references in bodies are filled; secrets become placeholders", () => {
    const variables = [plain("name", "Ann"), plain("key", "k", { secret: true })];
    const json = snippetRequest(
      { method: "POST", body: { mode: "json", content: '{"n":"{{name}}","k":"{{key}}"}' } },
      variables,
    );
    expect(pythonSnippet(json)).toContain('json={"n": "Ann", "k": "<SECRET:key>"}');
  });
});

describe("quoting", () => {
  test.each([
    ["plain", "'plain'"],
    ["it's", "'it'\\''s'"],
    ["''", "''\\'''\\'''"],
    ['$HOME `x` \\ "', "'$HOME `x` \\ \"'"],
  ])("shell %j", (text, quoted) => {
    expect(shellQuote(text)).toBe(quoted);
  });

  test.each([
    [null, "None"],
    [true, "True"],
    [false, "False"],
    [1.5, "1.5"],
    [1e21, "1e+21"],
    [Number.POSITIVE_INFINITY, "None"],
    ['a"\n', '"a\\"\\n"'],
    [[1, [2, { k: null }]], '[1, [2, {"k": None}]]'],
    [{}, "{}"],
    [[], "[]"],
  ])("Python %j", (value, literal) => {
    expect(pythonLiteral(value)).toBe(literal);
  });

  test("a number too large for a double is None in Python", () => {
    expect(pythonSnippet(snippetRequest({ method: "POST", body: { mode: "json", content: '{"n":1e400}' } }))).toContain(
      'json={"n": None}',
    );
  });

  test("deeply nested JSON bodies are written without running out of stack", () => {
    const content = `${"[".repeat(20_000)}1${"]".repeat(20_000)}`;
    const request = snippetRequest({ method: "POST", body: { mode: "json", content } });
    expect(pythonSnippet(request)).toContain(`json=${content}`);
    expect(fetchSnippet(request)).toContain(`JSON.stringify(${content})`);
  });
});
