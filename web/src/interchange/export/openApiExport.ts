// The OpenAPI 3.0.3 document that describes a collection's requests. Requests
// that land on one operation are merged into it, their values kept as examples.
import type { KeyValueRow, RequestBody, SavedRequest } from "../../model/documents";
import { graphqlJsonText, graphqlPartsOf } from "../../model/graphql";
import { lookupVariable } from "../../workbench/variables";
import { decodeQueryPart, splitQuery } from "../text";
import type { ExportSource } from "./exportSource";
import { type Location, locate, type Server, type ServerCache } from "./openApiPaths";
import { isSensitiveHeader, maskRequest } from "./secrets";

type Json = Record<string, unknown>;
type PathItem = Json & { servers?: Server[] };

interface Parameter extends Json {
  name: string;
  in: "path" | "query" | "header";
  example?: unknown;
  examples?: Record<string, { value: unknown }>;
}

interface MediaType extends Json {
  schema: Json;
  examples?: Record<string, { value: unknown }>;
}

interface Operation extends Json {
  summary: string;
  tags: string[];
  parameters: Parameter[];
  requestBody?: { content: Record<string, MediaType> };
}

/** The methods a path item can hold; a request with any other method cannot be described. */
const OPERATION_METHODS = new Set(["get", "put", "post", "delete", "options", "head", "patch", "trace"]);
/** Every operation must name at least one response; the collection records none. */
const RESPONSES = { default: { description: "Response" } };

function referenceValue(source: ExportSource): (name: string) => string {
  return (name) => {
    const hit = lookupVariable(name, source.environment, source.collection);
    if (hit.kind !== "value" || /__zem_/i.test(hit.value)) return "";
    return hit.value;
  };
}

/** A parameter is one per name and place; header names are compared without case. */
function identity(parameter: Pick<Parameter, "name" | "in">): string {
  return `${parameter.in}:${parameter.in === "header" ? parameter.name.toLowerCase() : parameter.name}`;
}

function parameters(request: SavedRequest, location: Location): Parameter[] {
  const written: Parameter[] = [];
  const seen = new Set<string>();
  const add = (parameter: Parameter, description?: string) => {
    const key = identity(parameter);
    if (seen.has(key)) return;
    seen.add(key);
    if (description) parameter.description = description;
    written.push(parameter);
  };
  for (const { name, example } of location.parameters)
    add({ name, in: "path", required: true, schema: { type: "string" }, example });
  // A query written into the URL itself describes parameters as much as the rows do.
  const question = request.url.indexOf("?");
  const own = question < 0 ? "" : (request.url.slice(question + 1).split("#", 1)[0] as string);
  const ownRows: KeyValueRow[] = splitQuery(own, decodeQueryPart).map((pair) => ({ ...pair, enabled: true }));
  const query = ownRows.length === 0 ? request.params : [...ownRows, ...request.params];
  for (const row of query)
    if (row.enabled && row.key !== "")
      add({ name: row.key, in: "query", schema: { type: "string" }, example: row.value }, row.description);
  for (const row of request.headers) {
    if (row.enabled && row.key !== "" && !isSensitiveHeader(row.key))
      add({ name: row.key, in: "header", schema: { type: "string" }, example: row.value }, row.description);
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

function requestBody(body: RequestBody): Operation["requestBody"] | null {
  const media = (type: string, schema: Json) => ({ content: { [type]: { schema } } });
  switch (body.mode) {
    case "none":
      return null;
    case "json":
      return body.content === ""
        ? null
        : media("application/json", { type: "object", example: parsedOrText(body.content) });
    case "raw":
      return body.content === "" ? null : media("text/plain", { type: "string", example: body.content });
    case "graphql": {
      const example = parsedOrText(graphqlJsonText(body.content, graphqlPartsOf(body)));
      return media("application/json", { type: "object", example });
    }
    case "form":
    case "urlencoded": {
      const type = body.mode === "form" ? "multipart/form-data" : "application/x-www-form-urlencoded";
      const rows = (body.rows ?? []).filter((row) => row.enabled && row.key !== "");
      if (rows.length > 0) {
        const properties: Record<string, Json> = {};
        for (const row of rows) {
          const property: Json = { type: "string" };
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

function operation(request: SavedRequest, location: Location, folderNames: ReadonlyMap<string, string>): Operation {
  const folder = request.folderId === null ? undefined : folderNames.get(request.folderId);
  const written: Operation = {
    summary: request.name,
    tags: folder === undefined ? [] : [folder],
    parameters: parameters(request, location),
  };
  if (request.deprecated === true) written.deprecated = true;
  const body = requestBody(request.body);
  if (body) written.requestBody = body;
  written.responses = RESPONSES;
  return written;
}

/** The example a media type's schema gives, or the examples of its properties. */
function schemaExample(schema: Json): unknown {
  if ("example" in schema) return schema.example;
  const properties = (schema.properties ?? {}) as Record<string, Json>;
  return Object.fromEntries(Object.entries(properties).map(([key, property]) => [key, property.example ?? ""]));
}

function exampleName(taken: object, name: string): string {
  let unique = name;
  for (let n = 2; unique in taken; n += 1) unique = `${name} (${n})`;
  return unique;
}

type Examples = Record<string, { value: unknown }>;

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/**
 * The named examples once a second value joins the first; undefined while
 * there is only one value. The first request's name labels the first value.
 */
function withExample(
  examples: Examples | undefined,
  first: unknown,
  firstName: string,
  name: string,
  value: unknown,
): Examples | undefined {
  if (!examples && same(first, value)) return undefined;
  const named = examples ?? { [firstName]: { value: first } };
  if (!Object.values(named).some((example) => same(example.value, value))) {
    named[exampleName(named, name)] = { value };
  }
  return named;
}

/** A later request of the same path and method joins the operation: nothing of it is dropped. */
function merge(into: Operation, from: Operation, requestNames: string[]): void {
  const firstName = requestNames[0] ?? into.summary;
  requestNames.push(from.summary);
  into.description = `Requests: ${requestNames.join(", ")}.`;
  for (const tag of from.tags) if (!into.tags.includes(tag)) into.tags.push(tag);
  for (const parameter of from.parameters) {
    const existing = into.parameters.find((candidate) => identity(candidate) === identity(parameter));
    if (!existing) {
      into.parameters.push(parameter);
      continue;
    }
    const examples = withExample(existing.examples, existing.example, firstName, from.summary, parameter.example);
    if (examples) {
      existing.examples = examples;
      delete existing.example;
    }
  }
  if (!from.requestBody) return;
  into.requestBody ??= { content: {} };
  for (const [type, media] of Object.entries(from.requestBody.content)) {
    const existing = into.requestBody.content[type];
    if (!existing) {
      into.requestBody.content[type] = media;
      continue;
    }
    const examples = withExample(
      existing.examples,
      schemaExample(existing.schema),
      firstName,
      from.summary,
      schemaExample(media.schema),
    );
    if (examples) existing.examples = examples;
  }
}

/** The path already written for this shape, with this request's templates renamed to its names. */
function samePathAs(first: Location, location: Location): Location {
  return {
    ...location,
    path: first.path,
    parameters: location.parameters.map((parameter, index) => ({
      ...parameter,
      name: first.parameters[index]?.name ?? parameter.name,
    })),
  };
}

export function openApiDocument(source: ExportSource): Record<string, unknown> {
  const { collection } = source;
  const folderNames = new Map(
    source.folders.filter((folder) => folder.collectionId === collection.id).map((folder) => [folder.id, folder.name]),
  );
  const value = referenceValue(source);
  const paths = new Map<string, PathItem>();
  const shapes = new Map<string, Location>();
  const merged = new Map<Operation, string[]>();
  const made: ServerCache = new Map();
  const servers: Server[] = [];
  const listed = new Set<Server>();
  for (const saved of source.requests) {
    // A WebSocket request is no HTTP operation.
    if (saved.collectionId !== collection.id || saved.kind === "websocket") continue;
    const method = saved.method.toLowerCase();
    if (!OPERATION_METHODS.has(method)) continue;
    const request = maskRequest(saved, collection.variables);
    let location = locate(request.url, request.pathVariables ?? [], value, made);
    const first = shapes.get(location.shape);
    if (first) location = samePathAs(first, location);
    else shapes.set(location.shape, location);
    let item = paths.get(location.path);
    if (!item) {
      item = {};
      paths.set(location.path, item);
    }
    const written = operation(request, location, folderNames);
    const existing = item[method] as Operation | undefined;
    if (existing) {
      const names = merged.get(existing) ?? [existing.summary];
      merged.set(existing, names);
      merge(existing, written, names);
    } else {
      item[method] = written;
    }
    const { server } = location;
    if (server) {
      item.servers ??= [server];
      // Equal servers are one object, made once from one URL text; others are compared by their JSON.
      if (!listed.has(server)) {
        listed.add(server);
        const text = JSON.stringify(server);
        if (!servers.some((known) => JSON.stringify(known) === text)) servers.push(server);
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
