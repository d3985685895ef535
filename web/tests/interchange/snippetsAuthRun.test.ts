// Snippets for the authorisations that answer a challenge or sign, run with
// their real tools against loopback servers that check them (Digest, RFC 7616
// with MD5 and qop=auth; AWS Signature v4, recomputed here), next to the real
// core sending the same draft; a runtime without the scheme says so in one line.
import { createHash, createHmac, randomBytes } from "node:crypto";
import { createServer, type IncomingMessage, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { buildSnippet, type SnippetTarget } from "../../src/interchange/snippets/builders";
import type { Auth, RequestDraft, Variable } from "../../src/model/documents";
import { blankDraft } from "../../src/workbench/drafts";
import { prepareRequest } from "../../src/workbench/prepare";
import { row } from "./fixtures";
import { Core, loopbackEnvironment, run } from "./wire";

const md5 = (text: string) => createHash("md5").update(text).digest("hex");
const sha256 = (data: string | Buffer) => createHash("sha256").update(data).digest("hex");
const hmac = (key: string | Buffer, text: string) => createHmac("sha256", key).update(text).digest();

const USER = { name: "ops", password: "p@ss word" };
const AWS = { accessKey: "AKIDEXAMPLE", secretKey: "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", region: "eu-west-1" };

function fields(header: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const match of header.matchAll(/(\w+)=(?:"([^"]*)"|([^,\s]*))/g))
    out[match[1] as string] = match[2] ?? match[3] ?? "";
  return out;
}

/** Whether the Digest answer is right for the nonce this server gave. */
function digestValid(request: IncomingMessage, nonces: Set<string>): boolean {
  const header = request.headers.authorization ?? "";
  if (!header.startsWith("Digest ")) return false;
  const f = fields(header.slice(7));
  if (f.username !== USER.name || !nonces.has(f.nonce ?? "") || f.qop !== "auth" || f.uri !== request.url) return false;
  const ha1 = md5(`${USER.name}:checks@test:${USER.password}`);
  const ha2 = md5(`${request.method}:${f.uri}`);
  return f.response === md5(`${ha1}:${f.nonce}:${f.nc}:${f.cnonce}:auth:${ha2}`);
}

const awsEncode = (text: string) =>
  encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);

/** Signs the request again as the algorithm says (the query sorted) and compares. */
function awsValid(request: IncomingMessage, body: Buffer): boolean {
  const header = request.headers.authorization ?? "";
  const match =
    /^AWS4-HMAC-SHA256 Credential=([^/]+)\/(\d{8})\/([^/]+)\/([^/]+)\/aws4_request, ?SignedHeaders=([^,]+), ?Signature=([0-9a-f]{64})$/.exec(
      header,
    );
  if (!match) return false;
  const [, key, day, region, service, signed, signature] = match as unknown as string[];
  const date = String(request.headers["x-amz-date"] ?? "");
  if (key !== AWS.accessKey || region !== AWS.region || !date.startsWith(day as string)) return false;
  const url = new URL(request.url ?? "/", "http://h");
  const query = [...url.searchParams]
    .map(([name, value]) => [awsEncode(name), awsEncode(value)])
    .sort(([ak = "", av = ""], [bk = "", bv = ""]) => (ak !== bk ? (ak < bk ? -1 : 1) : av < bv ? -1 : 1))
    .map(([name, value]) => `${name}=${value}`)
    .join("&");
  const names = (signed as string).split(";");
  const lines = names.map(
    (name) =>
      `${name}:${String(request.headers[name] ?? "")
        .trim()
        .replace(/\s+/g, " ")}\n`,
  );
  const canonical = [request.method, url.pathname, query, lines.join(""), signed, sha256(body)].join("\n");
  const scope = `${day}/${region}/${service}/aws4_request`;
  const toSign = ["AWS4-HMAC-SHA256", date, scope, sha256(canonical)].join("\n");
  let signingKey = hmac(`AWS4${AWS.secretKey}`, day as string);
  for (const part of [region, service, "aws4_request"]) signingKey = hmac(signingKey, part as string);
  return names.includes("host") && hmac(signingKey, toSign).toString("hex") === signature;
}

/** Answers 200 to a request whose proof holds, 401 with a fresh challenge otherwise; keeps each verdict. */
class Checker {
  private server: Server | null = null;
  private readonly nonces = new Set<string>();
  readonly verdicts: number[] = [];
  origin = "";

  async start(): Promise<void> {
    this.server = createServer(async (request, response) => {
      const chunks: Buffer[] = [];
      for await (const chunk of request) chunks.push(chunk as Buffer);
      const body = Buffer.concat(chunks);
      const aws = (request.headers.authorization ?? "").startsWith("AWS4-");
      const valid = aws ? awsValid(request, body) : digestValid(request, this.nonces);
      if (request.headers.authorization) this.verdicts.push(valid ? 200 : 401);
      if (valid) {
        response.writeHead(200, { "content-type": "text/plain" });
        return response.end("ok");
      }
      const nonce = randomBytes(12).toString("hex");
      this.nonces.add(nonce);
      response.writeHead(401, { "www-authenticate": `Digest realm="checks@test", qop="auth", nonce="${nonce}"` });
      response.end();
    });
    await new Promise<void>((resolve) => this.server?.listen(0, "127.0.0.1", resolve));
    const address = this.server.address();
    if (!address || typeof address === "string") throw new Error("no port");
    this.origin = `http://127.0.0.1:${address.port}`;
  }

  stop(): Promise<void> {
    return new Promise((resolve) => (this.server ? this.server.close(() => resolve()) : resolve()));
  }
}

const checker = new Checker();
const core = new Core();
beforeAll(() => Promise.all([checker.start(), core.start()]));
afterAll(() => Promise.all([checker.stop(), core.stop()]));

const set = { hasValue: true, secretEdit: "set" } as const;
const variable = (key: string, value: string): Variable => ({ key, value, enabled: true, secret: false });
const variables = () => [
  variable("base", checker.origin),
  variable("pw", USER.password),
  variable("sk", AWS.secretKey),
];

const digest: Auth = { type: "digest", username: USER.name, password: "{{pw}}", ...set };
const aws: Auth = {
  type: "awsv4",
  accessKey: AWS.accessKey,
  secretKey: { value: "{{sk}}", hasValue: true, secretEdit: "set" },
  sessionToken: { value: "", hasValue: false, secretEdit: "set" },
  region: AWS.region,
  service: "execute-api",
};

function draft(auth: Auth, overrides: Partial<RequestDraft> = {}): RequestDraft {
  // The query out of order: the algorithm sorts it, and the signature must hold all the same.
  return { ...blankDraft("col_1", 0), url: "{{base}}/items?zeta=1&alpha=a b&alpha=%2A", auth, ...overrides };
}

const runners: Partial<Record<SnippetTarget, (snippet: string) => Promise<void>>> = {
  curl: (snippet) =>
    run("/bin/sh", ["-c", `${snippet} -s -o /dev/null`], { ...loopbackEnvironment(), PATH: "/usr/bin:/bin" }),
  python: (snippet) => run("/usr/bin/python3", ["-c", snippet]),
};

async function verdictOf(send: () => Promise<void>): Promise<number | undefined> {
  const before = checker.verdicts.length;
  await send();
  return checker.verdicts.slice(before).at(-1);
}

describe.each([
  ["Digest", digest, ["curl", "python"], ["fetch", "axios"]],
  ["AWS Signature v4", aws, ["curl"], ["fetch", "axios", "python"]],
  [
    "AWS Signature v4 with a body",
    aws,
    ["curl"],
    [],
    { method: "POST", body: { mode: "json", content: '{"a":1}' }, headers: [row("X-Trace", "t")] },
  ],
] as [string, Auth, SnippetTarget[], SnippetTarget[], Partial<RequestDraft>?][])(
  "%s",
  (name, auth, able, unable, overrides = {}) => {
    const request = () => draft(auth, overrides);

    test("the core's send is accepted", async () => {
      const prepared = prepareRequest(request(), [{ variables: variables() }]);
      if (!prepared.ok) throw new Error(prepared.message);
      expect(await verdictOf(() => core.send(prepared.value))).toBe(200);
    });

    test.each(able)("the %s snippet, run, is accepted", async (target) => {
      const snippet = buildSnippet(target, { draft: request(), variables: variables() });
      const runner = runners[target];
      if (!runner) throw new Error(`no runner for ${target}`);
      expect(await verdictOf(() => runner(snippet)), snippet).toBe(200);
    });

    test.each(unable)("the %s snippet says in its first line it goes without", (target) => {
      const snippet = buildSnippet(target, { draft: request(), variables: variables() });
      const first = snippet.split("\n").find((line) => !line.startsWith("import ") && line !== "");
      expect(first).toMatch(
        new RegExp(`^(//|#) ${name.replace(" with a body", "")}`.replace("Digest", "Digest authentication")),
      );
      expect(first).toMatch(/is not built into \w+: the request below goes without it\.$/);
    });
  },
);
