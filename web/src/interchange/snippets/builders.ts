// The four snippet targets built from one prepared request.
import { decodeQueryPart, splitQuery } from "../text";
import { type PreparedSnippet, prepareSnippet, type SnippetHeader, type SnippetRequest } from "./prepareSnippet";
import { compactJson, pythonLiteral, scriptString, shellQuote } from "./quoting";

export type SnippetTarget = "curl" | "fetch" | "axios" | "python";

export const SNIPPET_TARGETS: readonly { id: SnippetTarget; label: string }[] = [
  { id: "curl", label: "cURL" },
  { id: "fetch", label: "fetch" },
  { id: "axios", label: "axios" },
  { id: "python", label: "Python" },
];

function curlData(prepared: PreparedSnippet): string[] {
  const body = prepared.body;
  if (!body) return [];
  if (body.mode === "form") {
    return splitQuery(body.content, decodeQueryPart).map(
      (pair) => `--data-urlencode ${shellQuote(`${pair.key}=${pair.value}`)}`,
    );
  }
  // curl reads a file for data beginning with "@"; the raw form sends it as written.
  const option = body.content.startsWith("@") ? "--data-raw" : "--data";
  return [`${option} ${shellQuote(body.content)}`];
}

export function curlSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  return [
    `curl -X ${prepared.method} ${shellQuote(prepared.url)}`,
    ...prepared.headers.map((header) => `-H ${shellQuote(`${header.key}: ${header.value}`)}`),
    ...curlData(prepared),
  ].join(" \\\n  ");
}

function headerObject(headers: readonly SnippetHeader[]): string {
  return `{ ${headers.map((header) => `${scriptString(header.key)}: ${scriptString(header.value)}`).join(", ")} }`;
}

function members(lines: readonly string[]): string {
  return lines.map((line) => `  ${line}`).join(",\n");
}

export function fetchSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  const lines = [`method: ${scriptString(prepared.method)}`];
  if (prepared.headers.length > 0) lines.push(`headers: ${headerObject(prepared.headers)}`);
  const body = prepared.body;
  if (body) {
    const parsed = body.mode === "json" ? body.parsed : null;
    lines.push(`body: ${parsed ? `JSON.stringify(${compactJson(parsed.value)})` : scriptString(body.content)}`);
  }
  return `await fetch(${scriptString(prepared.url)}, {\n${members(lines)}\n});`;
}

export function axiosSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  const lines = [`method: ${scriptString(prepared.method.toLowerCase())}`, `url: ${scriptString(prepared.url)}`];
  if (prepared.headers.length > 0) lines.push(`headers: ${headerObject(prepared.headers)}`);
  const body = prepared.body;
  if (body) {
    const parsed = body.mode === "json" ? body.parsed : null;
    lines.push(`data: ${parsed ? compactJson(parsed.value) : scriptString(body.content)}`);
  }
  return `await axios({\n${members(lines)}\n});`;
}

/** requests sends a text body as Latin-1; text beyond ASCII is passed as its UTF-8 bytes instead, as the engine sends it. */
function pythonData(content: string): string {
  const literal = scriptString(content);
  return /[^\p{ASCII}]/u.test(content) ? `${literal}.encode()` : literal;
}

export function pythonSnippet(request: SnippetRequest): string {
  const prepared = prepareSnippet(request);
  const args = [scriptString(prepared.method), scriptString(prepared.url)];
  if (prepared.headers.length > 0) {
    const entries = prepared.headers.map((header) => `${scriptString(header.key)}: ${scriptString(header.value)}`);
    args.push(`headers={${entries.join(", ")}}`);
  }
  const body = prepared.body;
  if (body) {
    const parsed = body.mode === "json" ? body.parsed : null;
    args.push(parsed ? `json=${pythonLiteral(parsed.value)}` : `data=${pythonData(body.content)}`);
  }
  return `import requests\n\nrequests.request(\n${args.map((arg) => `    ${arg}`).join(",\n")}\n)`;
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
