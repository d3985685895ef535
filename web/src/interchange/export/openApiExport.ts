// The OpenAPI 3.0.3 document that describes a collection's requests.
import type { RequestBody, SavedRequest } from "../../model/documents";
import { lookupVariable } from "../../workbench/variables";
import type { ExportSource } from "./exportSource";
import { isSensitiveHeader, maskRequest } from "./secrets";

interface Server {
  url: string;
  variables?: Record<string, { default: string }>;
}

type Operation = Record<string, unknown>;
type PathItem = Record<string, unknown> & { servers?: Server[] };

/** The methods a path item can hold; a request with any other method cannot be described. */
const OPERATION_METHODS = new Set(["get", "put", "post", "delete", "options", "head", "patch", "trace"]);
const LEADING_REFERENCE = /^\{\{\s*([^{}]+?)\s*\}\}/;
/** Every operation must name at least one response; the collection records none. */
const RESPONSES = { default: { description: "Response" } };

interface Location {
  path: string;
  server: Server | null;
}

function withSlash(path: string): string {
  return path.startsWith("/") ? path : `/${path}`;
}

function serverDefault(name: string, source: ExportSource): string {
  const hit = lookupVariable(name, source.environment, source.collection);
  if (hit.kind !== "value" || /__zem_/i.test(hit.value)) return "";
  return hit.value;
}

function locate(url: string, source: ExportSource): Location {
  const target = (url.split("?", 1)[0] as string).split("#", 1)[0] as string;
  if (target.startsWith("http://") || target.startsWith("https://")) {
    try {
      const parsed = new URL(target);
      return { path: parsed.pathname || "/", server: { url: parsed.origin } };
    } catch {
      // Not a URL after all: described by its text below.
    }
  }
  const reference = LEADING_REFERENCE.exec(target);
  if (reference) {
    const name = reference[1] as string;
    const rest = target.slice(reference[0].length);
    return {
      path: rest === "" ? "/" : withSlash(rest),
      server: { url: `{${name}}`, variables: { [name]: { default: serverDefault(name, source) } } },
    };
  }
  return { path: withSlash(target), server: null };
}

function parameters(request: SavedRequest): Record<string, unknown>[] {
  const written: Record<string, unknown>[] = [];
  // A parameter is identified by its name and place; a repeated row is described once.
  const seen = new Set<string>();
  const add = (place: "query" | "header", key: string, value: string, description?: string) => {
    const identity = `${place}:${place === "header" ? key.toLowerCase() : key}`;
    if (seen.has(identity)) return;
    seen.add(identity);
    const parameter: Record<string, unknown> = { name: key, in: place, schema: { type: "string" }, example: value };
    if (description) parameter.description = description;
    written.push(parameter);
  };
  for (const row of request.params)
    if (row.enabled && row.key !== "") add("query", row.key, row.value, row.description);
  for (const row of request.headers) {
    if (row.enabled && row.key !== "" && !isSensitiveHeader(row.key))
      add("header", row.key, row.value, row.description);
  }
  return written;
}

function parsedOrText(content: string): unknown {
  try {
    return JSON.parse(content);
  } catch {
    return content;
  }
}

function requestBody(body: RequestBody): Record<string, unknown> | null {
  const media = (type: string, schema: Record<string, unknown>) => ({ content: { [type]: { schema } } });
  switch (body.mode) {
    case "none":
      return null;
    case "json":
      return body.content === ""
        ? null
        : media("application/json", { type: "object", example: parsedOrText(body.content) });
    case "raw":
      return body.content === "" ? null : media("text/plain", { type: "string", example: body.content });
    case "form":
    case "urlencoded": {
      const type = body.mode === "form" ? "multipart/form-data" : "application/x-www-form-urlencoded";
      const rows = (body.rows ?? []).filter((row) => row.enabled && row.key !== "");
      if (rows.length > 0) {
        const properties: Record<string, Record<string, unknown>> = {};
        for (const row of rows) {
          const property: Record<string, unknown> = { type: "string" };
          if (row.description) property.description = row.description;
          if (row.value !== "") property.example = row.value;
          properties[row.key] = property;
        }
        return media(type, { type: "object", properties });
      }
      return body.content === "" ? null : media(type, { type: "object", example: body.content });
    }
  }
}

function operation(request: SavedRequest, folderNames: ReadonlyMap<string, string>): Operation {
  const folder = request.folderId === null ? undefined : folderNames.get(request.folderId);
  const written: Operation = {
    summary: request.name,
    tags: folder === undefined ? [] : [folder],
    parameters: parameters(request),
  };
  if (request.deprecated === true) written.deprecated = true;
  const body = requestBody(request.body);
  if (body) written.requestBody = body;
  written.responses = RESPONSES;
  return written;
}

export function openApiDocument(source: ExportSource): Record<string, unknown> {
  const { collection } = source;
  const folderNames = new Map(
    source.folders.filter((folder) => folder.collectionId === collection.id).map((folder) => [folder.id, folder.name]),
  );
  const paths = new Map<string, PathItem>();
  const servers: Server[] = [];
  const serverTexts = new Set<string>();
  for (const saved of source.requests) {
    if (saved.collectionId !== collection.id) continue;
    const method = saved.method.toLowerCase();
    if (!OPERATION_METHODS.has(method)) continue;
    const request = maskRequest(saved, collection.variables);
    const { path, server } = locate(request.url, source);
    let item = paths.get(path);
    if (!item) {
      item = {};
      paths.set(path, item);
    }
    item[method] = operation(request, folderNames);
    if (server) {
      item.servers ??= [server];
      const text = JSON.stringify(server);
      if (!serverTexts.has(text)) {
        serverTexts.add(text);
        servers.push(server);
      }
    }
  }
  const document: Record<string, unknown> = {
    openapi: "3.0.3",
    info: { title: collection.name, version: "1.0.0" },
    paths: Object.fromEntries(paths),
  };
  if (servers.length > 0) document.servers = servers;
  return document;
}
