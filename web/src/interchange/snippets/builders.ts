// The four snippet targets built from one prepared request. Each sends what
// the engine sends for the same draft, as far as its runtime allows.
import { formEncode } from "../../model/formCodec";
import { fileNameOf } from "../../model/mediaType";
import { decodeQueryPart, splitQuery } from "../text";
import {
  hasHeader,
  type PreparedSnippet,
  prepareSnippet,
  type SnippetBody,
  type SnippetChallenge,
  type SnippetHeader,
  type SnippetPart,
  type SnippetRequest,
} from "./prepareSnippet";
import { byteString, scriptString, shellQuote } from "./quoting";

export type SnippetTarget = "curl" | "fetch" | "axios" | "python";

export const SNIPPET_TARGETS: readonly { id: SnippetTarget; label: string }[] = [
  { id: "curl", label: "cURL" },
  { id: "fetch", label: "fetch" },
  { id: "axios", label: "axios" },
  { id: "python", label: "Python" },
];

/** Above this size curl asks the server to agree before sending the body; the engine never does. */
const CURL_EXPECT_THRESHOLD = 1024 * 1024;

/**
 * curl encodes the value of a --data-urlencode pair itself and takes the name
 * as written; a form is written so only when that gives the engine's bytes.
 */
function curlFormLines(content: string): string[] {
  const pairs = splitQuery(content, decodeQueryPart);
  const exact =
    pairs.every((pair) => pair.key !== "" && formEncode(pair.key) === pair.key) &&
    pairs.map((pair) => `${pair.key}=${formEncode(pair.value, "escaped")}`).join("&") === content;
  if (!exact) return [`--data-raw ${shellQuote(content)}`];
  return pairs.map((pair) => `--data-urlencode ${shellQuote(`${pair.key}=${pair.value}`)}`);
}

/** A word of a -F value in double quotes, as curl reads one holding ";" or ",". */
function curlQuoted(text: string): string {
  return `"${text.replace(/[\\"]/g, (char) => `\\${char}`)}"`;
}

/** One -F line: a text exactly (--form-string reads no "@" or "<"), or a file curl reads from disk. */
function curlPart(part: SnippetPart): string {
  if ("file" in part) return `-F ${shellQuote(`${part.name}=@${curlQuoted(part.file)};type=${part.contentType}`)}`;
  if (!part.contentType) return `--form-string ${shellQuote(`${part.name}=${part.value}`)}`;
  return `-F ${shellQuote(`${part.name}=${curlQuoted(part.value)};type=${part.contentType}`)}`;
}

function curlData(body: SnippetBody | null): string[] {
  if (!body) return [];
  if (body.mode === "multipart") return body.parts.map(curlPart);
  if (body.mode === "file") return [`--data-binary ${shellQuote(`@${body.path}`)}`];
  if (body.mode === "form") return curlFormLines(body.content);
  // curl reads a file for data beginning with "@"; the raw form sends it as written.
  const option = body.content.startsWith("@") ? "--data-raw" : "--data";
  return [`${option} ${shellQuote(body.content)}`];
}

function curlHeader(header: SnippetHeader): string {
  // "Name:" would tell curl to send no such header; "Name;" sends it empty.
  return `-H ${shellQuote(header.value === "" ? `${header.key};` : `${header.key}: ${header.value}`)}`;
}

/** curl answers Digest and NTLM challenges and signs for AWS itself. */
function curlChallenge(challenge: SnippetChallenge | null): string[] {
  if (!challenge) return [];
  if (challenge.kind === "awsv4") {
    const lines = [
      `--aws-sigv4 ${shellQuote(`aws:amz:${challenge.region}:${challenge.service}`)}`,
      `-u ${shellQuote(`${challenge.accessKey}:${challenge.secretKey}`)}`,
    ];
    if (challenge.sessionToken !== "")
      lines.push(`-H ${shellQuote(`X-Amz-Security-Token: ${challenge.sessionToken}`)}`);
    return lines;
  }
  return [`--${challenge.kind}`, `-u ${shellQuote(`${challenge.username}:${challenge.password}`)}`];
}

const CHALLENGE_NAMES: Record<SnippetChallenge["kind"], string> = {
  digest: "Digest authentication",
  ntlm: "NTLM authentication",
  awsv4: "AWS Signature v4",
};

/** The line a runtime without the scheme starts with; nothing when there is none to apply. */
function missingChallenge(challenge: SnippetChallenge | null, runtime: string, comment: "//" | "#"): string {
  if (!challenge) return "";
  return `${comment} ${CHALLENGE_NAMES[challenge.kind]} is not built into ${runtime}: the request below goes without it.\n`;
}

export function curlSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  const { body, headers } = prepared;
  const lines = [
    // -g: braces and brackets in the URL are sent, not expanded; --head: -X HEAD would wait for a body.
    prepared.method === "HEAD"
      ? `curl -g --head ${shellQuote(prepared.url)}`
      : `curl -g -X ${prepared.method} ${shellQuote(prepared.url)}`,
    ...curlChallenge(prepared.challenge),
    ...headers.map(curlHeader),
  ];
  // curl labels data as a form unless told otherwise; the engine sends raw text unlabelled.
  if (body?.mode === "raw" && !hasHeader(headers, "Content-Type")) lines.push("-H 'Content-Type:'");
  // A file's size is not known here, so curl is always told not to wait.
  const large = body !== null && ("content" in body ? body.content.length > CURL_EXPECT_THRESHOLD : true);
  if (large && !hasHeader(headers, "Expect")) lines.push("-H 'Expect:'");
  lines.push(...curlData(body));
  return lines.join(" \\\n  ");
}

/** One entry per header name: fields given twice are sent once with their values joined, as RFC 9110 allows. */
function joinedHeaders(headers: readonly SnippetHeader[]): SnippetHeader[] {
  const joined: SnippetHeader[] = [];
  for (const header of headers) {
    const earlier = joined.find((candidate) => candidate.key.toLowerCase() === header.key.toLowerCase());
    if (earlier) earlier.value = `${earlier.value}, ${header.value}`;
    else joined.push({ ...header });
  }
  return joined;
}

/**
 * Header values are bytes in these runtimes; text beyond ASCII is given as its
 * UTF-8 bytes, as the engine sends it. A name given null is one the runtime
 * must not add of its own.
 */
function scriptHeaderObject(headers: readonly SnippetHeader[], suppressed: readonly string[] = []): string {
  const entries = joinedHeaders(headers).map((header) => `${scriptString(header.key)}: ${byteString(header.value)}`);
  for (const name of suppressed) entries.push(`${scriptString(name)}: null`);
  return `{ ${entries.join(", ")} }`;
}

function members(lines: readonly string[]): string {
  return lines.map((line) => `  ${line}`).join(",\n");
}

/** The lines that make `form`, a FormData, each file read from disk as a Blob. */
function formDataLines(parts: readonly SnippetPart[]): string[] {
  const lines = ["const form = new FormData();"];
  for (const part of parts) {
    const name = scriptString(part.name);
    if ("file" in part) {
      const blob = `await openAsBlob(${scriptString(part.file)}, { type: ${scriptString(part.contentType)} })`;
      lines.push(`form.append(${name}, ${blob}, ${scriptString(fileNameOf(part.file))});`);
    } else {
      lines.push(`form.append(${name}, ${scriptString(part.value)});`);
    }
  }
  return lines;
}

export function fetchSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  const lines = [`method: ${scriptString(prepared.method)}`];
  if (prepared.headers.length > 0) lines.push(`headers: ${scriptHeaderObject(prepared.headers)}`);
  const body = prepared.body;
  const missing = missingChallenge(prepared.challenge, "fetch", "//");
  const call = (member: string) =>
    `${missing}await fetch(${scriptString(prepared.url)}, {\n${members(member ? [...lines, member] : lines)}\n});`;
  if (!body) return call("");
  if (prepared.method === "GET")
    return `// fetch cannot send a body with a GET request, so it is left out.\n${call("")}`;
  const opening = 'import { openAsBlob } from "node:fs";\n\n';
  if (body.mode === "multipart") return `${opening}${formDataLines(body.parts).join("\n")}\n${call("body: form")}`;
  if (body.mode === "file") return `${opening}${call(`body: await openAsBlob(${scriptString(body.path)})`)}`;
  if (hasHeader(prepared.headers, "Content-Type")) return call(`body: ${scriptString(body.content)}`);
  // fetch labels text as text/plain; bytes go out unlabelled, as the engine sends them.
  return `// The body is given as bytes so that fetch adds no type of its own.\n${call(
    `body: new TextEncoder().encode(${scriptString(body.content)})`,
  )}`;
}

/** axios rewrites text it is told is JSON (trimmed, or quoted when it does not parse); such text is passed through as it is. */
function axiosAltersJson(prepared: PreparedSnippet): boolean {
  const body = prepared.body;
  const type = prepared.headers.find((header) => header.key.toLowerCase() === "content-type")?.value ?? "";
  if (!body || !("content" in body) || !type.includes("application/json")) return false;
  if (body.content.trim() !== body.content) return true;
  try {
    JSON.parse(body.content);
    return false;
  } catch {
    return true;
  }
}

/** axios labels what it posts as a form unless told a type or none. */
const AXIOS_LABELLED = new Set(["POST", "PUT", "PATCH"]);

/** The form-data package's form, each file streamed from disk with its name and type. */
function formDataPackageLines(parts: readonly SnippetPart[]): string[] {
  const lines = ["const form = new FormData();"];
  for (const part of parts) {
    const name = scriptString(part.name);
    if ("file" in part) {
      const path = scriptString(part.file);
      const options = `{ filename: ${scriptString(fileNameOf(part.file))}, contentType: ${scriptString(part.contentType)}, knownLength: fs.statSync(${path}).size }`;
      lines.push(`form.append(${name}, fs.createReadStream(${path}), ${options});`);
    } else {
      const options = part.contentType ? `, { contentType: ${scriptString(part.contentType)} }` : "";
      lines.push(`form.append(${name}, ${scriptString(part.value)}${options});`);
    }
  }
  return lines;
}

function axiosFileSnippet(prepared: PreparedSnippet, body: SnippetBody & { mode: "multipart" | "file" }): string {
  const lines = [`method: ${scriptString(prepared.method.toLowerCase())}`, `url: ${scriptString(prepared.url)}`];
  const headers = scriptHeaderObject(prepared.headers);
  if (body.mode === "file") {
    // A buffer, so the file goes with its length as the engine sends it.
    lines.push(`headers: ${headers}`, `data: fs.readFileSync(${scriptString(body.path)})`);
    return `import fs from "node:fs";\n\nawait axios({\n${members(lines)}\n});`;
  }
  // The form's length is known, so it is sent with it rather than in chunks.
  lines.push(`headers: { ...form.getHeaders(), "Content-Length": form.getLengthSync(), ...${headers} }`, "data: form");
  const form = formDataPackageLines(body.parts).join("\n");
  return `import fs from "node:fs";\nimport FormData from "form-data";\n\n${form}\nawait axios({\n${members(lines)}\n});`;
}

export function axiosSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  if (prepared.body && !("content" in prepared.body)) return axiosFileSnippet(prepared, prepared.body);
  const lines = [`method: ${scriptString(prepared.method.toLowerCase())}`, `url: ${scriptString(prepared.url)}`];
  const unlabelled =
    !hasHeader(prepared.headers, "Content-Type") && (prepared.body !== null || AXIOS_LABELLED.has(prepared.method));
  if (prepared.headers.length > 0 || unlabelled) {
    lines.push(`headers: ${scriptHeaderObject(prepared.headers, unlabelled ? ["Content-Type"] : [])}`);
  }
  if (prepared.body && "content" in prepared.body) {
    lines.push(`data: ${scriptString(prepared.body.content)}`);
    if (axiosAltersJson(prepared)) lines.push("transformRequest: [(data) => data]");
  }
  return `${missingChallenge(prepared.challenge, "axios", "//")}await axios({\n${members(lines)}\n});`;
}

/** requests sends text as Latin-1; text beyond ASCII is passed as its UTF-8 bytes instead, as the engine sends it. */
function pythonBytes(text: string): string {
  const literal = scriptString(text);
  return /[^\p{ASCII}]/u.test(text) ? `${literal}.encode()` : literal;
}

/** A multipart row for requests' `files`: (name, (filename or None, content, type)), in order. */
function pythonPart(part: SnippetPart): string {
  const entry =
    "file" in part
      ? `(${scriptString(fileNameOf(part.file))}, open(${scriptString(part.file)}, "rb"), ${scriptString(part.contentType)})`
      : `(None, ${pythonBytes(part.value)}${part.contentType ? `, ${scriptString(part.contentType)}` : ""})`;
  return `        (${scriptString(part.name)}, ${entry}),\n`;
}

export function pythonSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  const args = [scriptString(prepared.method), scriptString(prepared.url)];
  if (prepared.headers.length > 0) {
    const entries = joinedHeaders(prepared.headers).map(
      (header) => `${scriptString(header.key)}: ${pythonBytes(header.value)}`,
    );
    args.push(`headers={${entries.join(", ")}}`);
  }
  const body = prepared.body;
  if (body?.mode === "multipart") args.push(`files=[\n${body.parts.map(pythonPart).join("")}    ]`);
  else if (body?.mode === "file") args.push(`data=open(${scriptString(body.path)}, "rb")`);
  else if (body) args.push(`data=${pythonBytes(body.content)}`);
  const { challenge } = prepared;
  let imports = "import requests\n";
  if (challenge?.kind === "digest") {
    imports += "from requests.auth import HTTPDigestAuth\n";
    args.push(`auth=HTTPDigestAuth(${scriptString(challenge.username)}, ${scriptString(challenge.password)})`);
  } else {
    imports += missingChallenge(challenge, "requests", "#");
  }
  return `${imports}\nrequests.request(\n${args.map((arg) => `    ${arg}`).join(",\n")}\n)`;
}

const BUILDERS: Record<SnippetTarget, (request: SnippetRequest) => string> = {
  curl: curlSnippet,
  fetch: fetchSnippet,
  axios: axiosSnippet,
  python: pythonSnippet,
};

export function buildSnippet(target: SnippetTarget, request: SnippetRequest): string {
  return BUILDERS[target](request);
}
