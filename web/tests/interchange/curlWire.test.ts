// A cURL command imported and sent goes out as the real curl sends it: each
// command of the table is run by curl and by the product (the reader, request
// preparation, then Send through the real core) against one loopback recorder,
// and what arrived is compared byte for byte. Where the two legitimately
// differ, the table says what and why.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, test } from "vitest";
import { parseCurl } from "../../src/interchange/curl/parseCurl";
import { formRows, isFormLike, withFormRows } from "../../src/model/body";
import { blankDraft } from "../../src/workbench/drafts";
import { prepareRequest } from "../../src/workbench/prepare";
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

interface Case {
  name: string;
  /** The command as a user pastes it; URL stands for the recorder's address. */
  command: string;
  /** For commands written for Windows: the arguments curl.exe receives there. */
  argv?: string[];
  differs?: Differences;
}

const NAMED_TYPE = "curl -T sends a file without a type; the engine labels it by its name (text/plain)";
const LOWER_ESCAPES =
  "curl 7.88 rewrites the escapes of query data it appends in lower case (%c3 for %C3): the same text";
const EMPTY_POST =
  "an empty body is sent without bytes: the engine sends neither Content-Length: 0 nor a type for nothing";

const cases: Case[] = [
  { name: "a plain GET", command: "curl URL/plain" },
  { name: "a scheme-less URL", command: "curl HOST/no-scheme" },
  { name: "percent-escapes are sent once", command: "curl 'URL/r?q=%E2%9C%93&sig=a%2Bb%3D'" },
  { name: "a plus in a query", command: "curl 'URL/r?b=c+d&x=1'" },
  { name: "a key without a value", command: "curl 'URL/p?pretty'" },
  { name: "brackets and commas with -g", command: "curl -g 'URL/f?filter[name]=a,b&t=10:00&k=%7e'" },
  { name: "dot segments", command: "curl 'URL/a/../b/./c'" },
  {
    name: "-G with --data-urlencode",
    command: "curl -G --data-urlencode 'q=hello world' --data-urlencode 'r=ok' URL/g",
  },
  {
    name: "-G with escapes",
    command: "curl -G --data-urlencode 'r=é' URL/g2",
    differs: { target: LOWER_ESCAPES },
  },
  { name: "-G after a query", command: "curl -G -d a=1 -d b=2 'URL/g?x=0'" },
  { name: "--url-query", command: "curl --url-query 'q=a b' --url-query '+raw=x' URL/uq" },
  { name: "-d pairs", command: "curl -d a=1 -d 'b=2' URL/form" },
  { name: "-d text that is not pairs", command: "curl -d '{\"a\":1}' URL/text" },
  { name: "-d a single word", command: "curl -d hello URL/word" },
  { name: "-d with a space", command: "curl -d 'name=John Doe' URL/space" },
  { name: "data options joined", command: "curl -d a=1 --data-raw x --data-binary y --data-ascii z URL/join" },
  { name: "--json", command: "curl --json '{\"a\":1}' URL/json" },
  { name: "--json twice and -d", command: "curl --json '{\"a\":1}' --json '[2]' -d x URL/json2" },
  {
    name: "a JSON body with a big number",
    command: 'curl -H \'Content-Type: application/json\' -d \'{"n":12345678901234567890, "s":"a\\nb"}\' URL/big',
  },
  { name: "--data-urlencode pairs", command: "curl --data-urlencode 'q=a b&c' --data-urlencode 'r={é}' URL/enc" },
  { name: "--data-raw takes @ literally", command: "curl --data-raw '@x' URL/at" },
  { name: "a removed Content-Type", command: "curl -d a=1 -H 'Content-Type:' URL/untyped" },
  {
    name: "an ANSI-C body with a line break",
    command: "curl -X PUT -H 'Content-Type: text/plain' --data-binary $'line1\\nline2' URL/nl",
  },
  {
    name: "an ANSI-C body with a quote",
    command: "curl -H 'content-type: application/json' --data-raw $'{\"a\":\"it\\'s\"}' URL/quote",
  },
  { name: "GET with a body", command: "curl -X GET -d 'x=1' URL/getbody" },
  { name: "-u with an empty password", command: "curl -u KEY: URL/key" },
  { name: "-u with a password", command: "curl -u 'alice:s3cr:et' URL/basic" },
  { name: "-u without a colon", command: "curl -u alice URL/nopass" },
  { name: "--oauth2-bearer", command: "curl --oauth2-bearer T0K URL/oauth" },
  { name: "an Authorization header over -u", command: "curl -u a:b -H 'Authorization: Bearer abc' URL/hdr" },
  { name: "a Basic header", command: "curl -H 'authorization: Basic Ym9iOnB3' URL/basichdr" },
  { name: "a cookie string", command: "curl -b 'a=1; b=2' URL/cookie" },
  { name: "two cookies", command: "curl -b a=1 -b b=2 URL/cookies" },
  { name: "agent and referer", command: "curl -A 'agent/1' -e 'URL/from;auto' URL/agent" },
  { name: "empty and removed headers", command: "curl -H 'X-Empty;' -H 'X-Gone:' -H 'NoColon' URL/empty" },
  { name: "a repeated header", command: "curl -H 'X-A: 1' -H 'x-a: 2' URL/dup" },
  { name: "a header value beyond ASCII", command: "curl -H 'X-Name: café €' URL/utf8" },
  { name: "a user's Accept", command: "curl -H 'Accept: application/json' -H 'Host: example.test' URL/accept" },
  { name: "a Range", command: "curl -r 0-99 URL/range" },
  { name: "HEAD", command: "curl -I URL/head" },
  { name: "DELETE", command: "curl -X DELETE URL/items/1" },
  { name: "bundled short options", command: "curl -sSXPOST -d a=1 URL/bundle" },
  { name: "output options", command: "curl -sSo /dev/null -w '%{http_code}' URL/out" },
  {
    name: "options that change nothing sent",
    command: "curl -sSL -k --compressed --max-time 5 --retry 2 -Y 100 --http1.1 URL/quiet",
  },
  {
    name: "a multi-line command with CR LF",
    command: "curl 'URL/multi?page=2' \\\r\n  -H 'accept: text/html' \\\r\n  --data-raw 'a=1&b=2' \\\r\n  --compressed",
  },
  {
    name: "cmd, as a browser copies it",
    command:
      'curl ^"URL/cmd?x=1^&y=2^" ^\n  -H ^"content-type: application/json^" ^\n  --data-raw ^"^{^\\^"a^\\^":1^}^"',
    argv: ["URL/cmd?x=1&y=2", "-H", "content-type: application/json", "--data-raw", '{"a":1}'],
  },
  {
    name: "PowerShell with curl.exe",
    command: 'curl.exe -X PATCH `\n  -H "X-Q: it\'s `"q`"" `\n  -d \'a=1\' `\n  URL/ps',
    argv: ["-X", "PATCH", "-H", 'X-Q: it\'s "q"', "-d", "a=1", "URL/ps"],
  },
  { name: "-d from a file", command: "curl -d @FILE URL/file" },
  { name: "--data-binary from a file", command: "curl --data-binary @FILE -H 'Content-Type: text/plain' URL/file" },
  { name: "-T a file", command: "curl -T FILE URL/put", differs: { headers: NAMED_TYPE } },
  { name: "-F", command: "curl -F a=b URL/multipart" },
  {
    name: "-F with files and types",
    command: "curl -F 'a=@FILE;type=text/x-mine' -F 'b=@\"FILE\"' -F 'c=\"x;y\";type=text/plain' URL/multipart",
  },
  { name: "-d with nothing", command: "curl -d '' URL/nothing", differs: { headers: EMPTY_POST } },
];

/** Defaults each side adds on its own: who is asking, and for what encodings. */
function withoutDefaults(headers: readonly [string, string][]): [string, string][] {
  return headers.filter(([name, value]) => {
    const key = name.toLowerCase();
    if (key === "user-agent") return !/^(curl|Zembra)\//.test(value);
    if (key === "accept") return value !== "*/*";
    if (key === "accept-encoding") return !["gzip, deflate, br, zstd", "deflate, gzip, br, zstd"].includes(value);
    return true;
  });
}

function parts(request: Recorded): Parts {
  return multipartAware({
    method: request.method,
    target: request.target,
    // Header names are compared without case: the engine writes them in their usual form.
    headers: headerMap(withoutDefaults(request.headers), new Set()),
    body: request.body,
  });
}

const recorder = new Recorder();
const core = new Core();
let folder = "";

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "zembra-curl-wire-"));
  writeFileSync(join(folder, "body.txt"), "from a file");
  await Promise.all([recorder.start(), core.start()]);
});

afterAll(async () => {
  await Promise.all([recorder.stop(), core.stop()]);
  rmSync(folder, { recursive: true, force: true });
});

function placed(text: string): string {
  return text
    .replaceAll("URL", recorder.origin)
    .replaceAll("HOST", recorder.origin.replace("http://", ""))
    .replaceAll("FILE", join(folder, "body.txt"));
}

async function byCurl(item: Case): Promise<Recorded> {
  // No configuration file of the user's may add options; output goes nowhere.
  const env = { ...loopbackEnvironment(), CURL_HOME: folder, HOME: folder };
  if (item.argv) await run("curl", ["-s", "-o", "/dev/null", ...item.argv.map(placed)], env);
  else {
    // A shell would end the command at a Windows line end; curl gets the lines as a terminal reads them.
    const command = placed(item.command).replaceAll("\r\n", "\n");
    await run("/bin/bash", ["-c", `curl() { command curl -s -o /dev/null "$@"; }; ${command}`], env);
  }
  return recorder.next();
}

async function byProduct(item: Case): Promise<Recorded> {
  const parsed = parseCurl(placed(item.command));
  if (!parsed.ok) throw new Error(parsed.message);
  const body = isFormLike(parsed.body.mode) ? withFormRows(parsed.body.mode, formRows(parsed.body)) : parsed.body;
  const draft = { ...blankDraft("col_1", 0), ...parsed, body };
  const prepared = prepareRequest(draft, []);
  if (!prepared.ok) throw new Error(prepared.message);
  await core.send(prepared.value);
  return recorder.next();
}

describe("an imported cURL command goes out as curl sends it", () => {
  test.each(cases.map((item) => [item.name, item] as const))("%s", async (_name, item) => {
    recorder.clear();
    const expected = parts(await byCurl(item));
    expectSameParts(parts(await byProduct(item)), expected, item.differs);
  });
});
