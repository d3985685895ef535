// Runs each snippet with the real tool against a local echo server and checks
// that the server receives what the engine would send for the same draft.
import { execFile } from "node:child_process";
import { once } from "node:events";
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { buildSnippet, type SnippetTarget } from "../../src/interchange/snippets/builders";
import { withFormRows } from "../../src/model/body";
import type { Environment, RequestDraft, Variable } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { prepareRequest } from "../../src/workbench/prepare";
import { row } from "./fixtures";

interface Received {
  method: string;
  target: string;
  headers: IncomingHttpHeaders;
  body: string;
}

const webFolder = fileURLToPath(new URL("../../", import.meta.url));
let server: Server;
let origin = "";
const received = new Map<string, Received>();

beforeAll(async () => {
  server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      const id = String(request.headers["x-case"] ?? "");
      received.set(id, {
        method: request.method ?? "",
        target: request.url ?? "",
        headers: request.headers,
        body: Buffer.concat(chunks).toString("utf8"),
      });
      response.end("ok");
    });
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server.close();
  await once(server, "close");
});

/** Loopback only: proxies from the environment must not take the request elsewhere. */
function childEnvironment(): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {};
  for (const [key, value] of Object.entries(process.env)) if (!/_proxy$/i.test(key)) env[key] = value;
  return { ...env, NO_PROXY: "*", no_proxy: "*" };
}

function run(file: string, args: string[], env: NodeJS.ProcessEnv = childEnvironment()): Promise<void> {
  return new Promise((resolve, reject) => {
    execFile(file, args, { cwd: webFolder, env, timeout: 20_000 }, (error, _stdout, stderr) => {
      if (error) reject(new Error(`${file} failed: ${stderr || error.message}`));
      else resolve();
    });
  });
}

const runners: Record<SnippetTarget, (snippet: string) => Promise<void>> = {
  curl: (snippet) =>
    run("/bin/sh", ["-c", `${snippet} -s -o /dev/null`], { ...childEnvironment(), PATH: "/usr/bin:/bin" }),
  fetch: (snippet) => run(process.execPath, ["--input-type=module", "-e", snippet]),
  axios: (snippet) => run(process.execPath, ["--input-type=module", "-e", `import axios from "axios";\n${snippet}`]),
  python: (snippet) => run("/usr/bin/python3", ["-c", snippet]),
};

const plain = (key: string, value: string): Variable => ({ key, value, enabled: true, secret: false });
const set = { hasValue: true, secretEdit: "set" } as const;

function draft(overrides: Partial<RequestDraft>): RequestDraft {
  return { ...blankDraft("col_1", 0), url: "{{base}}/echo", ...overrides };
}

const cases: [string, RequestDraft][] = [
  [
    "query parameters, headers and an API key in the query",
    draft({
      url: "{{base}}/search?fixed=1",
      params: [row("q", "a b"), row("lang", "{{lang}}"), row("off", "x", { enabled: false }), row("ü", "é&=")],
      headers: [row("Accept", "application/json"), row("X-Lang", "{{lang}}"), row("X-Off", "1", { enabled: false })],
      auth: { type: "apikey", key: "api_key", value: "{{apiKey}}", in: "query", ...set },
    }),
  ],
  [
    "a JSON body with a reference",
    draft({
      method: "POST",
      headers: [row("Content-Type", "application/json")],
      body: { mode: "json", content: '{ "name": "{{name}}", "list": [1, 2.5, null, true], "nested": {"k": "v"} }' },
    }),
  ],
  [
    "a raw body and an API key in a header",
    draft({
      method: "PUT",
      headers: [row("Content-Type", "text/plain")],
      body: { mode: "raw", content: "line one\nit's {{name}} – café €" },
      auth: { type: "apikey", key: "X-Token", value: "{{apiKey}}", in: "header", ...set },
    }),
  ],
  [
    "a URL-encoded body",
    draft({
      method: "POST",
      headers: [row("Content-Type", "application/x-www-form-urlencoded")],
      body: withFormRows("urlencoded", [
        row("a", "1 2"),
        row("b", "x&y=z"),
        row("c", "{{name}}"),
        row("d", "no", { enabled: false }),
      ]),
    }),
  ],
  [
    "a form body, sent URL-encoded",
    draft({
      method: "PATCH",
      headers: [row("Content-Type", "application/x-www-form-urlencoded")],
      body: withFormRows("form", [row("field", "ü value"), row("empty", "")]),
    }),
  ],
  [
    "bearer and basic credentials from plain variables",
    draft({ method: "DELETE", auth: { type: "bearer", token: "{{token}}", ...set } }),
  ],
  ["basic credentials", draft({ auth: { type: "basic", username: "{{user}}", password: "{{pass}}", ...set } })],
];

function environment(): Environment {
  return {
    id: "env_1",
    workspaceId: "guest",
    name: "Local",
    variables: [
      plain("base", origin),
      plain("lang", "en-GB"),
      plain("apiKey", "key-123"),
      plain("name", "Ann"),
      plain("token", "tok-1"),
      plain("user", "ünï"),
      plain("pass", "p:w"),
    ],
  };
}

function formPairs(text: string): [string, string][] {
  return [...new URLSearchParams(text)];
}

describe.each(cases)("%s", (_, source) => {
  test.each(["curl", "fetch", "axios", "python"] as SnippetTarget[])(
    "%s reaches the server as the engine would send it",
    async (target) => {
      const id = `${target}:${_}`;
      const withCase = { ...source, headers: [...source.headers, row("X-Case", id)] };
      const variables = environment().variables;
      const prepared = prepareRequest(withCase, environment(), null);
      if (!prepared.ok) throw new Error(prepared.message);
      const expected = prepared.value;

      await runners[target](buildSnippet(target, { draft: withCase, variables }));
      const got = received.get(id);
      if (!got) throw new Error("the server received nothing");

      expect(got.method).toBe(expected.method);
      const url = new URL(expected.url);
      expect(got.target).toBe(url.pathname + url.search);
      for (const header of expected.headers)
        expect([header.name, got.headers[header.name.toLowerCase()]]).toEqual([header.name, header.value]);
      const mode = withCase.body.mode;
      if (expected.body === null) expect(got.body).toBe("");
      else if (mode === "json") expect(JSON.parse(got.body)).toEqual(JSON.parse(expected.body));
      else if (mode === "form" || mode === "urlencoded") expect(formPairs(got.body)).toEqual(formPairs(expected.body));
      else expect(got.body).toBe(expected.body);
    },
    30_000,
  );
});
