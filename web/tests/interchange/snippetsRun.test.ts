// Each snippet, run with its real tool, sends what the engine sends for the
// same draft: the draft goes out through the real core and through the
// snippet to a loopback recorder, and what arrived is compared byte for byte,
// less what each runtime adds of its own. Each target has its own recorder,
// so the four run side by side.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, test } from "vitest";
import { buildSnippet, type SnippetTarget } from "../../src/interchange/snippets/builders";
import { withFormRows } from "../../src/model/body";
import type { Environment, RequestDraft, Variable } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { prepareRequest } from "../../src/workbench/prepare";
import { row } from "./fixtures";
import {
  Core,
  type Differences,
  expectSameParts,
  headerMap,
  loopbackEnvironment,
  multipartAware,
  type Parts,
  type Recorded,
  Recorder,
  run,
} from "./wire";

const targets: SnippetTarget[] = ["curl", "fetch", "axios", "python"];
const recorders = new Map(targets.map((target) => [target, new Recorder()]));
const core = new Core();
// Files the multipart and file-body cases send, read from disk by each runtime.
const files = mkdtempSync(join(tmpdir(), "zembra-snippet-files-"));
const dataFile = join(files, "data.json");
const binaryFile = join(files, "résumé ✓.bin");
writeFileSync(dataFile, '{"a":1}\r\n--not-a-boundary\r\n');
writeFileSync(binaryFile, Buffer.from([0, 1, 2, 255, 13, 10, 45, 45]));

beforeAll(async () => {
  await Promise.all([...[...recorders.values()].map((recorder) => recorder.start()), core.start()]);
});

afterAll(async () => {
  await Promise.all([...[...recorders.values()].map((recorder) => recorder.stop()), core.stop()]);
  rmSync(files, { recursive: true, force: true });
});

const runners: Record<SnippetTarget, (snippet: string) => Promise<void>> = {
  curl: (snippet) =>
    run("/bin/sh", ["-c", `${snippet} -s -o /dev/null`], { ...loopbackEnvironment(), PATH: "/usr/bin:/bin" }),
  fetch: (snippet) => run(process.execPath, ["--input-type=module", "-e", snippet]),
  axios: (snippet) => run(process.execPath, ["--input-type=module", "-e", `import axios from "axios";\n${snippet}`]),
  python: (snippet) => run("/usr/bin/python3", ["-c", snippet]),
};

const plain = (key: string, value: string): Variable => ({ key, value, enabled: true, secret: false });
const set = { hasValue: true, secretEdit: "set" } as const;

function draft(overrides: Partial<RequestDraft>): RequestDraft {
  return { ...blankDraft("col_1", 0), url: "{{base}}/echo", ...overrides };
}

interface Case {
  name: string;
  draft: RequestDraft;
  /** Parts a target cannot send as the engine does, with the reason. */
  differs?: Partial<Record<SnippetTarget, Differences>>;
}

const NO_GET_BODY = "fetch cannot send a body with GET; the snippet leaves it out and says so";
const BRACKETS = "requests escapes [ and ] in a query (%5B, %5D); the server reads the same text";

const cases: Case[] = [
  {
    name: "query escapes, brackets and an API key in the query",
    draft: draft({
      url: "{{base}}/search/{id}?fixed=a%2Bb&f[x]=1",
      params: [row("q", "✓ a+b="), row("lang", "{{lang}}"), row("off", "x", { enabled: false }), row("ü", "é&=")],
      auth: { type: "apikey", key: "api_key", value: "{{apiKey}}", in: "query", ...set },
    }),
    differs: { python: { target: BRACKETS } },
  },
  { name: "a URL without a scheme", draft: draft({ url: "{{host}}/plain?x=1#frag" }) },
  { name: "HEAD", draft: draft({ method: "HEAD", headers: [row("X-Probe", "1")] }) },
  {
    name: "DELETE",
    draft: draft({ method: "DELETE", url: "{{base}}/items/:id", pathVariables: [row("id", "a b/c")] }),
  },
  {
    name: "GET with a body",
    draft: draft({ body: { mode: "raw", content: "look" }, headers: [row("Content-Type", "text/plain")] }),
    differs: { fetch: { body: NO_GET_BODY, headers: NO_GET_BODY } },
  },
  {
    name: "repeated, empty and non-ASCII headers",
    draft: draft({
      headers: [
        row("X-A", "1"),
        row("X-Name", "café €"),
        row("x-a", "2"),
        row("X-Empty", ""),
        row("X-Off", "x", { enabled: false }),
      ],
    }),
  },
  {
    name: "a JSON body with a big number and a new line",
    draft: draft({
      method: "POST",
      body: { mode: "json", content: '{ "n": 12345678901234567890,\n  "s": "{{name}}" }' },
    }),
  },
  { name: "JSON text that does not parse", draft: draft({ method: "PUT", body: { mode: "json", content: "{a: 1}" } }) },
  {
    name: "JSON text with blanks around it",
    draft: draft({ method: "POST", body: { mode: "json", content: " [1, 2]\n" } }),
  },
  {
    name: "a JSON type of the user's",
    draft: draft({
      method: "POST",
      headers: [row("content-type", "application/vnd.api+json")],
      body: { mode: "json", content: '{"data":[]}' },
    }),
  },
  {
    name: "a URL-encoded body",
    draft: draft({
      method: "POST",
      body: withFormRows("urlencoded", [
        row("a", "1 2"),
        row("b", "x&y=z"),
        row("c", "{{name}}"),
        row("d", "no", { enabled: false }),
      ]),
    }),
  },
  {
    name: "a multipart form of text rows",
    draft: draft({
      method: "PATCH",
      body: withFormRows("form", [row("field", "ü {v}"), row("", "blank key"), row("a&b", "1;2")]),
    }),
  },
  {
    name: "a multipart form with files",
    draft: draft({
      method: "POST",
      body: withFormRows("form", [
        row("note", "{{name}}"),
        { ...row("data", ""), type: "file", src: dataFile },
        { ...row("upload", ""), type: "file", src: binaryFile, contentType: "application/x-thing" },
        { ...row("off", ""), type: "file", src: dataFile, enabled: false },
      ]),
    }),
  },
  {
    name: "a file as the body",
    draft: draft({ method: "PUT", body: { mode: "file", content: "", src: dataFile } }),
  },
  {
    name: "raw text with a type",
    draft: draft({
      method: "PUT",
      headers: [row("Content-Type", "text/plain; charset=utf-8")],
      body: { mode: "raw", content: 'line one\nit\'s "{{name}}" – café €' },
    }),
  },
  { name: "raw text without a type", draft: draft({ method: "POST", body: { mode: "raw", content: "a=1&b=2" } }) },
  {
    name: "raw text that starts with @",
    draft: draft({ method: "POST", body: { mode: "raw", content: "@not-a-file" } }),
  },
  {
    name: "bearer from a variable",
    draft: draft({ method: "POST", auth: { type: "bearer", token: "{{token}}", ...set } }),
  },
  {
    name: "basic with text beyond ASCII",
    draft: draft({ auth: { type: "basic", username: "{{user}}", password: "{{pass}}", ...set } }),
  },
  {
    name: "an API key in a header",
    draft: draft({ auth: { type: "apikey", key: "X-Token", value: "{{apiKey}}", in: "header", ...set } }),
  },
  {
    name: "a GraphQL query with variables, posted",
    draft: draft({
      method: "POST",
      url: "{{base}}/graphql",
      body: {
        mode: "graphql",
        content: 'query Find($who: String!) {\n  user(name: $who) { id "é" }\n}',
        graphql: { variables: '{"who": "{{name}}", "n": 12345678901234567890}', operationName: "Find" },
      },
    }),
  },
  {
    name: "a GraphQL query as GET parameters",
    draft: draft({
      url: "{{base}}/graphql?v=1",
      body: { mode: "graphql", content: "{ user(id: 1) { name } }", graphql: { variables: "", operationName: "" } },
    }),
  },
  {
    name: "every part at once",
    draft: draft({
      method: "POST",
      url: "{{base}}/orders/:order/lines?expand=all",
      pathVariables: [row("order", "{{name}}")],
      params: [row("page", "2")],
      headers: [row("Accept", "application/json"), row("X-Trace", "t-1")],
      body: { mode: "json", content: '{"qty":1e400}' },
      auth: { type: "bearer", token: "{{token}}", ...set },
    }),
  },
];

function environment(origin: string): Environment {
  return {
    id: "env_1",
    workspaceId: "guest",
    name: "Local",
    variables: [
      plain("base", origin),
      plain("host", origin.replace("http://", "")),
      plain("lang", "en-GB"),
      plain("apiKey", "key-123"),
      plain("name", "Ann"),
      plain("token", "tok-1"),
      plain("user", "ünï"),
      plain("pass", "p:w"),
    ],
  };
}

/** What a runtime adds of its own: who is asking, what it accepts, how it keeps the connection. */
function runtimeOwn(name: string, value: string): boolean {
  switch (name.toLowerCase()) {
    case "user-agent":
    case "accept-encoding":
    case "accept-language":
    case "sec-fetch-mode":
    case "connection":
      return true;
    case "accept":
      return value === "*/*" || value === "application/json, text/plain, */*";
    case "content-length":
      // Some runtimes state an empty body's length; there is no body either way.
      return value === "0";
    default:
      return false;
  }
}

function parts(request: Recorded): Parts {
  return multipartAware({
    method: request.method,
    target: request.target,
    headers: headerMap(
      request.headers.filter(([name, value]) => !runtimeOwn(name, value)),
      new Set(),
    ),
    body: request.body,
  });
}

describe.each(cases.map((item) => [item.name, item] as const))("%s", (_name, item) => {
  test.concurrent.each(targets)(
    "%s sends what the engine sends",
    async (target) => {
      const recorder = recorders.get(target) as Recorder;
      const variables = environment(recorder.origin);
      recorder.clear();
      const prepared = prepareRequest(item.draft, [variables]);
      if (!prepared.ok) throw new Error(prepared.message);
      await core.send(prepared.value);
      const engine = parts(await recorder.next());
      const snippet = buildSnippet(target, { draft: item.draft, variables: variables.variables });
      await runners[target](snippet);
      expectSameParts(parts(await recorder.next()), engine, item.differs?.[target], snippet);
    },
    30_000,
  );
});
