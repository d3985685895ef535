// Where an exported request lives in an OpenAPI document: its server (with a
// variable for every reference in the scheme or host) and its path, with
// `{{name}}`, `:name` and `{name}` segments written as path templates.
import type { KeyValueRow } from "../../model/documents";

export interface Server {
  url: string;
  variables?: Record<string, { default: string }>;
}

export interface PathParameter {
  name: string;
  example: string;
}

export interface Location {
  /** The path with templates, as the document's key. */
  path: string;
  /** The same path with every template written "{}": paths of one shape are one path. */
  shape: string;
  server: Server | null;
  /** The path's templates in order, each once. */
  parameters: PathParameter[];
}

/** What the exporter knows of a reference's value: the server default or a parameter's example. */
export type ReferenceValue = (name: string) => string;

const REFERENCE = /\{\{\s*([^{}]+?)\s*\}\}/g;
const LEADING_REFERENCE = /^\{\{\s*([^{}]+?)\s*\}\}/;
const SCHEME_AUTHORITY = /^((?:[A-Za-z][A-Za-z0-9+.-]*|\{\{[^{}]*\}\}))(:\/\/)([^/]*)/;
const TEMPLATE = /(?<!\{)\{([^{}]+)\}(?!\})/g;
/** Stands for a template while the URL parser normalises the rest of the path; the prefix is reserved. */
const MARK = "__zem_template_";
const MARK_PATTERN = /__zem_template_(\d+)_/g;

function withSlash(path: string): string {
  return path.startsWith("/") ? path : `/${path}`;
}

function serverOf(prefix: string, value: ReferenceValue): Server | null {
  const variables: Record<string, { default: string }> = {};
  const url = prefix.replace(REFERENCE, (_whole, name: string) => {
    variables[name] = { default: value(name) };
    return `{${name}}`;
  });
  if (Object.keys(variables).length > 0) return { url, variables };
  try {
    const parsed = new URL(prefix);
    return parsed.host === "" ? null : { url: `${parsed.protocol}//${parsed.host}` };
  } catch {
    return null;
  }
}

/** Splits the URL into the server's part and the path's. */
function split(target: string): { prefix: string; path: string } {
  const scheme = SCHEME_AUTHORITY.exec(target);
  if (scheme) return { prefix: scheme[0], path: target.slice(scheme[0].length) };
  const reference = LEADING_REFERENCE.exec(target);
  if (reference) {
    // A port written after the reference belongs to the server.
    const port = /^:\d*/.exec(target.slice(reference[0].length))?.[0] ?? "";
    const end = reference[0].length + port.length;
    return { prefix: target.slice(0, end), path: target.slice(end) };
  }
  return { prefix: "", path: target };
}

/** Paths of these characters without dot segments are already in the URL standard's form. */
const PLAIN_PATH = /^[A-Za-z0-9\-._~/!$&'()*+,;=:@%]*$/;

/** The URL standard's form of a path; text it cannot read stays as written. */
function normalised(path: string): string {
  if (PLAIN_PATH.test(path) && !/\/\.\.?(?:\/|$)/.test(path)) return withSlash(path);
  try {
    return new URL(`http://h${withSlash(path)}`).pathname;
  } catch {
    return withSlash(path);
  }
}

/**
 * The path with its templates: every `{{name}}`, every whole `:name` segment
 * and every `{name}` becomes `{name}`; a name used twice in one path is
 * written once and then with a number, as a path cannot name one parameter twice.
 */
function templated(
  path: string,
  pathVariables: readonly KeyValueRow[],
  value: ReferenceValue,
): { path: string; shape: string; parameters: PathParameter[] } {
  const parameters: PathParameter[] = [];
  if (!path.includes("{") && !path.includes("/:")) {
    const plain = normalised(path);
    return { path: plain, shape: plain, parameters };
  }
  const rowValue = (name: string) => pathVariables.find((row) => row.enabled && row.key === name)?.value ?? "";
  const mark = (name: string, example: string) => {
    let unique = name;
    for (let n = 2; parameters.some((parameter) => parameter.name === unique); n += 1) unique = `${name}${n}`;
    parameters.push({ name: unique, example });
    return `${MARK}${parameters.length - 1}_`;
  };
  const marked = path
    .split("/")
    .map((segment) => {
      if (segment.startsWith(":") && segment.length > 1) return mark(segment.slice(1), rowValue(segment.slice(1)));
      if (!segment.includes("{")) return segment;
      return segment
        .replace(REFERENCE, (_whole, name: string) => mark(name, value(name)))
        .replace(TEMPLATE, (_whole, name: string) => mark(name, rowValue(name)));
    })
    .join("/");
  const form = normalised(marked);
  return {
    path: form.replace(MARK_PATTERN, (_whole, index: string) => `{${parameters[Number(index)]?.name ?? ""}}`),
    shape: form.replace(MARK_PATTERN, "{}"),
    parameters,
  };
}

/** Servers already made in one document, by the URL text they were made from: requests share few of them. */
export type ServerCache = Map<string, Server | null>;

/** Where a request's URL goes: its path (up to "?" and "#") and its server. */
export function locate(
  url: string,
  pathVariables: readonly KeyValueRow[],
  value: ReferenceValue,
  servers: ServerCache = new Map(),
): Location {
  const target = (url.split("?", 1)[0] as string).split("#", 1)[0] as string;
  const { prefix, path } = split(target);
  let server = servers.get(prefix);
  if (server === undefined) {
    server = prefix === "" ? null : serverOf(prefix, value);
    servers.set(prefix, server);
  }
  return { ...templated(path, pathVariables, value), server };
}
