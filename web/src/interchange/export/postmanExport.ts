// The Postman collection v2.1 document of one collection.
import type {
  CollectionFolder,
  KeyValueRow,
  RequestBody,
  SavedRequest,
  Scripts,
  Variable,
} from "../../model/documents";
import { behaviorOfSettings } from "../collection/postmanBehavior";
import { formEncode } from "../../model/formCodec";
import { graphqlPartsOf } from "../../model/graphql";
import { splitQuery } from "../text";
import { type ExportSource, groupByParent } from "./exportSource";
import { postmanAuth } from "./postmanAuth";
import { isSensitiveHeader, maskRequest, maskScripts } from "./secrets";

export const POSTMAN_SCHEMA = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";

interface PostmanRow {
  key: string;
  value?: string;
  type?: string;
  /** A file row's path. */
  src?: string;
  contentType?: string;
  description?: string;
  disabled?: true;
}

type PostmanItem = PostmanFolder | PostmanRequestItem;

interface PostmanEvent {
  listen: "prerequest" | "test";
  script: { type: "text/javascript"; exec: string[] };
}

interface PostmanFolder {
  name: string;
  item: PostmanItem[];
  event?: PostmanEvent[];
  auth?: Record<string, unknown>;
}

interface PostmanRequestItem {
  name: string;
  request: Record<string, unknown>;
  event?: PostmanEvent[];
  protocolProfileBehavior?: Record<string, unknown>;
  _zembra?: { deprecated: true };
}

/**
 * The scripts as events, their lines as the list that the importer joins
 * again; nothing when there are none. A secret's value never leaves in them.
 */
function postmanEvents(given: Scripts | undefined, variables: readonly Variable[]): { event?: PostmanEvent[] } {
  const scripts = maskScripts(given, variables);
  const events: PostmanEvent[] = [];
  const add = (listen: PostmanEvent["listen"], source: string | undefined) => {
    if (source !== undefined && source !== "") {
      events.push({ listen, script: { type: "text/javascript", exec: source.split("\n") } });
    }
  };
  add("prerequest", scripts?.preRequest?.source);
  add("test", scripts?.postResponse?.source);
  return events.length > 0 ? { event: events } : {};
}

function postmanRow(row: KeyValueRow, withType = false): PostmanRow {
  const written: PostmanRow =
    withType && row.type === "file" ? { key: row.key, src: row.src ?? "" } : { key: row.key, value: row.value };
  if (withType) written.type = row.type ?? "text";
  if (withType && row.contentType) written.contentType = row.contentType;
  if (row.description) written.description = row.description;
  if (!row.enabled) written.disabled = true;
  return written;
}

function formRowsForExport(body: RequestBody): KeyValueRow[] {
  if (body.rows) return body.rows;
  return splitQuery(body.content).map((pair) => ({ ...pair, enabled: true }));
}

function postmanBody(body: RequestBody): Record<string, unknown> | null {
  switch (body.mode) {
    case "none":
      return null;
    case "json":
    case "raw":
      if (body.content === "") return null;
      return { mode: "raw", raw: body.content, options: { raw: { language: body.mode === "json" ? "json" : "text" } } };
    case "form":
    case "urlencoded": {
      const rows = formRowsForExport(body).filter((row) => row.key !== "");
      if (rows.length === 0) return null;
      return body.mode === "form"
        ? { mode: "formdata", formdata: rows.map((row) => postmanRow(row, true)) }
        : { mode: "urlencoded", urlencoded: rows.map((row) => postmanRow(row)) };
    }
    case "file":
      return body.src ? { mode: "file", file: { src: body.src } } : null;
    case "graphql":
      return { mode: "graphql", graphql: postmanGraphql(body) };
  }
}

/** Collections keep the variables as text; the operation name rides along for readers that know it. */
function postmanGraphql(body: RequestBody): Record<string, string> {
  const { variables, operationName } = graphqlPartsOf(body);
  return { query: body.content, variables, ...(operationName.trim() !== "" ? { operationName } : {}) };
}

const SCHEME = /^([A-Za-z][A-Za-z0-9+.-]*):\/\//;

/** A query row as a URL writes it: Postman files keep query text encoded, the request keeps it decoded. */
function encodedQueryRow(row: KeyValueRow): PostmanRow {
  return postmanRow({ ...row, key: formEncode(row.key), value: formEncode(row.value) });
}

/**
 * The URL object with its parts as well as `raw`: readers that build the URL
 * from the parts would otherwise see only the query. A query written into the
 * URL itself is listed before the rows, so a reader that takes the list in
 * place of `raw`'s query loses nothing.
 */
function postmanUrl(
  url: string,
  query: readonly KeyValueRow[],
  pathVariables: readonly KeyValueRow[],
): Record<string, unknown> {
  const withoutFragment = url.split("#", 1)[0] ?? "";
  const question = withoutFragment.indexOf("?");
  const base = question < 0 ? withoutFragment : withoutFragment.slice(0, question);
  const own =
    question < 0
      ? []
      : splitQuery(withoutFragment.slice(question + 1)).map((pair) => postmanRow({ ...pair, enabled: true }));
  const rows = [...own, ...query.map(encodedQueryRow)];
  const sent = rows.filter((row) => row.disabled !== true).map((row) => `${row.key}=${row.value}`);
  const written: Record<string, unknown> = { raw: sent.length > 0 ? `${base}?${sent.join("&")}` : base };
  let rest = base;
  const scheme = SCHEME.exec(rest);
  if (scheme) {
    written.protocol = scheme[1];
    rest = rest.slice(scheme[0].length);
  }
  const slash = rest.indexOf("/");
  let host = slash < 0 ? rest : rest.slice(0, slash);
  const port = /:(\d+)$/.exec(host);
  if (port) {
    written.port = port[1];
    host = host.slice(0, port.index);
  }
  if (host !== "") written.host = host.split(".");
  if (slash >= 0) written.path = rest.slice(slash + 1).split("/");
  if (rows.length > 0) written.query = rows;
  if (pathVariables.length > 0) written.variable = pathVariables.map((row) => postmanRow(row));
  return written;
}

function postmanRequest(source: SavedRequest, collection: ExportSource["collection"]): PostmanRequestItem {
  const request = maskRequest(source, collection.variables);
  const query = request.params.filter((row) => row.key !== "");
  const pathVariables = (request.pathVariables ?? []).filter((row) => row.key !== "");
  const written: Record<string, unknown> = {
    method: request.method,
    header: request.headers
      .filter((row) => row.key !== "" && !isSensitiveHeader(row.key))
      .map((row) => postmanRow(row)),
    url: query.length === 0 && pathVariables.length === 0 ? request.url : postmanUrl(request.url, query, pathVariables),
  };
  const auth = postmanAuth(request.auth);
  if (auth) written.auth = auth;
  const body = postmanBody(request.body);
  if (body) written.body = body;
  const item: PostmanRequestItem = {
    name: request.name,
    request: written,
    ...postmanEvents(request.scripts, collection.variables),
  };
  const behavior = behaviorOfSettings(source.settings);
  if (behavior) item.protocolProfileBehavior = behavior;
  if (request.deprecated === true) item._zembra = { deprecated: true };
  return item;
}

export function postmanDocument(source: ExportSource): Record<string, unknown> {
  const { collection } = source;
  const folders = groupByParent(
    source.folders.filter((folder) => folder.collectionId === collection.id),
    (folder) => folder.parentId,
  );
  // The collection format has no WebSocket item: such requests are left out rather than written as HTTP GETs.
  const requests = groupByParent(
    source.requests.filter((request) => request.collectionId === collection.id && request.kind !== "websocket"),
    (request) => request.folderId,
  );
  // Ids are unique in a sound workspace; the guard keeps a damaged one from looping.
  const entered = new Set<string>();
  const folderItem = (folder: CollectionFolder): PostmanFolder => {
    entered.add(folder.id);
    const auth = folder.auth ? postmanAuth(folder.auth) : undefined;
    return {
      name: folder.name,
      item: level(folder.id),
      ...postmanEvents(folder.scripts, collection.variables),
      ...(auth ? { auth } : {}),
    };
  };
  const level = (parent: string | null): PostmanItem[] => [
    ...(folders.get(parent) ?? []).filter((folder) => !entered.has(folder.id)).map(folderItem),
    ...(requests.get(parent) ?? []).map((request) => postmanRequest(request, collection)),
  ];
  const auth = collection.auth ? postmanAuth(collection.auth) : undefined;
  return {
    info: { name: collection.name, schema: POSTMAN_SCHEMA },
    ...postmanEvents(collection.scripts, collection.variables),
    ...(auth ? { auth } : {}),
    variable: collection.variables.map((variable) => ({
      key: variable.key,
      value: variable.secret ? "" : (variable.value ?? ""),
      type: variable.secret ? "secret" : "string",
      disabled: !variable.enabled,
    })),
    item: level(null),
  };
}
