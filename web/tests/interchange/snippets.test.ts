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
import { byteString, shellQuote } from "../../src/interchange/snippets/quoting";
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
        "curl -g -X POST 'https://h.test/items'",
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
        '  body: "{\\"a\\":1}"',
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
        '  data: "{\\"a\\":1}"',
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
        '    data="{\\"a\\":1}"',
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
    // The URL the engine sends: the fragment dropped, params encoded once, a missing scheme added.
    ["https://h.test/a?x=1#top", [row("y", "a b")], "https://h.test/a?x=1&y=a+b"],
    ["https://h.test/a", [row("q", "1"), row("", "x"), row("off", "1", { enabled: false })], "https://h.test/a?q=1"],
    ["https://h.test/a#f", [], "https://h.test/a"],
    ["{{base}}/a", [row("k", "{{v}}")], "http://b/a?k=%3Cv%3E"],
    ["h.test/a b/ü?x='1'", [], "http://h.test/a%20b/%C3%BC?x=%271%27"],
    ["{{unknown}}/a", [row("k", "a b")], "{{unknown}}/a?k=a+b"],
    ["https://h.test/u/:id", [], "https://h.test/u/a%2Fb"],
  ])("%j with params gives %j", (url, params, expected) => {
    const pathVariables = [row("id", "{{slashed}}")];
    const variables = [plain("base", "http://b"), plain("v", "<v>"), plain("slashed", "a/b")];
    expect(prepareSnippet(snippetRequest({ url, params, pathVariables }, variables)).url).toBe(expected);
  });

  test.each([
    ["", "GET"],
    ["patch", "PATCH"],
  ])("method %j is %j", (method, expected) => {
    expect(prepareSnippet(snippetRequest({ method })).method).toBe(expected);
  });

  test("a raw body with a single quote in cURL", () => {
    // curl would label the text as a form; the engine sends it unlabelled.
    expect(curlSnippet(snippetRequest({ method: "POST", body: { mode: "raw", content: "it's" } }))).toBe(
      ["curl -g -X POST 'https://h.test/items'", "-H 'Content-Type:'", "--data 'it'\\''s'"].join(JOIN),
    );
  });

  test("a body that curl would read as a file name is sent as written", () => {
    expect(curlSnippet(snippetRequest({ method: "POST", body: { mode: "raw", content: "@x" } }))).toContain(
      "--data-raw '@x'",
    );
  });

  test.each([["0"], ["false"], ["null"], ['""'], ["{broken"], ['{"n":12345678901234567890}'], [" [1]\n"]])(
    "a JSON body %j is sent as the text it is",
    (content) => {
      const request = snippetRequest({ method: "POST", body: { mode: "json", content } });
      expect(fetchSnippet(request)).toContain(`  body: ${JSON.stringify(content)}`);
      expect(axiosSnippet(request)).toContain(`  data: ${JSON.stringify(content)}`);
      expect(pythonSnippet(request)).toContain(`    data=${JSON.stringify(content)}`);
      expect(curlSnippet(request)).toContain(`--data ${shellQuote(content)}`);
    },
  );

  test.each([
    ["{broken", true],
    [" [1]\n", true],
    ['{"a":1}', false],
  ])("axios is told to leave JSON text %j alone: %s", (content, alone) => {
    const text = axiosSnippet(snippetRequest({ method: "POST", body: { mode: "json", content } }));
    expect(text.includes("transformRequest: [(data) => data]")).toBe(alone);
  });

  test("HEAD is asked for with --head and carries no body; fetch leaves a GET body out, saying so", () => {
    const head = snippetRequest({ method: "HEAD", body: { mode: "raw", content: "x" } });
    expect(curlSnippet(head).split(JOIN)[0]).toBe("curl -g --head 'https://h.test/items'");
    expect(curlSnippet(head)).not.toContain("--data");
    const get = snippetRequest({ method: "GET", body: { mode: "raw", content: "x" } });
    expect(fetchSnippet(get)).toMatch(/^\/\/ fetch cannot send a body with a GET request, so it is left out\.\n/);
    expect(fetchSnippet(get)).not.toContain("body:");
    expect(axiosSnippet(get)).toContain('data: "x"');
    expect(pythonSnippet(get)).toContain('data="x"');
  });

  test("duplicate headers: separate lines in cURL, joined per RFC 9110 where a runtime keeps one value per name", () => {
    const request = snippetRequest({ headers: [row("X-A", "1"), row("Accept", "*/*"), row("x-a", "2")] });
    expect(curlSnippet(request)).toContain(["-H 'X-A: 1'", "-H 'Accept: */*'", "-H 'x-a: 2'"].join(JOIN));
    expect(fetchSnippet(request)).toContain('headers: { "X-A": "1, 2", "Accept": "*/*" }');
    expect(pythonSnippet(request)).toContain('headers={"X-A": "1, 2", "Accept": "*/*"}');
  });

  test("header values beyond ASCII are written as the bytes the engine sends", () => {
    const request = snippetRequest({ headers: [row("X-Name", "café €"), row("X-Empty", "")] });
    expect(fetchSnippet(request)).toContain('"X-Name": "caf\\xc3\\xa9 \\xe2\\x82\\xac"');
    expect(axiosSnippet(request)).toContain('"X-Name": "caf\\xc3\\xa9 \\xe2\\x82\\xac"');
    expect(pythonSnippet(request)).toContain('"X-Name": "café €".encode()');
    expect(curlSnippet(request)).toContain("-H 'X-Name: café €'");
    // "X-Empty:" would make curl send no such header.
    expect(curlSnippet(request)).toContain("-H 'X-Empty;'");
  });

  test("a URL-encoded body: one cURL line per pair and the form content type", () => {
    const body = withFormRows("urlencoded", [row("a", "1 2"), row("b", "x&y"), row("c", "no", { enabled: false })]);
    const text = curlSnippet(snippetRequest({ method: "POST", body }));
    expect(text).toBe(
      [
        "curl -g -X POST 'https://h.test/items'",
        "-H 'Content-Type: application/x-www-form-urlencoded'",
        "--data-urlencode 'a=1 2'",
        "--data-urlencode 'b=x&y'",
      ].join(JOIN),
    );
    expect(fetchSnippet(snippetRequest({ method: "POST", body }))).toContain('body: "a=1+2&b=x%26y"');
  });

  test("a multipart body: text exactly, files read from disk by each runtime", () => {
    const body = withFormRows("form", [
      row("a", "@not a file"),
      { ...row("f", ""), type: "file", src: '/d/it\'s "x".png' },
      { ...row("t", "x;y"), contentType: "text/plain" },
    ]);
    const request = snippetRequest({ method: "POST", body });
    expect(curlSnippet(request)).toBe(
      [
        "curl -g -X POST 'https://h.test/items'",
        "-H 'Expect:'",
        "--form-string 'a=@not a file'",
        `-F 'f=@"/d/it'\\''s \\"x\\".png";type=image/png'`,
        `-F 't="x;y";type=text/plain'`,
      ].join(JOIN),
    );
    expect(fetchSnippet(request)).toContain(
      'form.append("f", await openAsBlob("/d/it\'s \\"x\\".png", { type: "image/png" }), "it\'s \\"x\\".png");',
    );
    expect(axiosSnippet(request)).toContain('fs.createReadStream("/d/it\'s \\"x\\".png")');
    expect(pythonSnippet(request)).toContain(
      '("f", ("it\'s \\"x\\".png", open("/d/it\'s \\"x\\".png", "rb"), "image/png")),',
    );
    expect(pythonSnippet(request)).toContain('("a", (None, "@not a file")),');
  });

  test.each([
    [[row("a&b", "1")], "a%26b=1"],
    [[row("k=", "1")], "k%3D=1"],
    [[row("a@b", "1")], "a%40b=1"],
    [[row("a b", "1")], "a+b=1"],
    [[row("r", "{x}")], "r={x}"],
  ])("form rows curl cannot carry as --data-urlencode go as the encoded body: %j", (rows, content) => {
    const text = curlSnippet(snippetRequest({ method: "POST", body: withFormRows("urlencoded", rows) }));
    expect(text).toContain(`--data-raw '${content}'`);
    expect(text).not.toContain("--data-urlencode");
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
    expect(pythonSnippet(json)).toContain('data="{\\"n\\":\\"Ann\\",\\"k\\":\\"<SECRET:key>\\"}"');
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
    ["plain", '"plain"'],
    ["é", '"\\xc3\\xa9"'],
    ['"\n', '"\\"\\n"'],
  ])("bytes of %j", (text, literal) => {
    expect(byteString(text)).toBe(literal);
  });
});
