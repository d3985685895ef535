// An OpenAPI 3.0/3.1 or Swagger 2.0 document as a collection: folders by tag,
// a request per operation, the first server as the variable `baseUrl`, path
// parameters and security secrets as collection variables.
import type { Auth, Collection, KeyValueRow, Variable } from "../../model/documents";
import { addRequest } from "../collection/addRequest";
import { type ImportRun, positionKey } from "../collection/importRun";
import { MAX_NAME, MAX_VARIABLES, Refusal } from "../collection/limits";
import { withoutAuthRows } from "../collection/postmanRequest";
import { validateName } from "../collection/postmanValues";
import { isRecord, member } from "../text";
import { exampleText, stringOf } from "./exampleText";
import { readRequestBody } from "./openApiBody";
import { mergedParameters, readParameters } from "./openApiParameters";
import { SecuritySchemes } from "./openApiSecurity";
import { OPERATION_METHODS } from "./openApiShape";

type Json = Record<string, unknown>;

const MAX_DESCRIPTION = 8192;
const REMOTE_REF = "References to other files or addresses are not fetched.";

interface Operation {
  path: string;
  method: string;
  pathItem: Json;
  operation: Json;
}

/** A server's address with its variables filled by their defaults, without a trailing "/". */
function serverUrl(server: unknown): string {
  const variables = member(server, "variables");
  const url = stringOf(member(server, "url")).replace(/\{([^{}]+)\}/g, (whole, name: string) => {
    const variable = member(variables, name);
    if (variable === undefined) return whole;
    const fallback = member(variable, "enum");
    return exampleText(member(variable, "default") ?? (Array.isArray(fallback) ? fallback[0] : ""));
  });
  return url.endsWith("/") ? url.slice(0, -1) : url;
}

function firstServer(servers: unknown): string | null {
  return Array.isArray(servers) && servers.length > 0 ? serverUrl(servers[0]) : null;
}

function operationsOf(paths: unknown): Operation[] {
  const operations: Operation[] = [];
  if (!isRecord(paths)) return operations;
  for (const [path, pathItem] of Object.entries(paths)) {
    if (!isRecord(pathItem)) continue;
    for (const method of Object.keys(pathItem)) {
      const operation = pathItem[method];
      if ((OPERATION_METHODS as readonly string[]).includes(method) && isRecord(operation)) {
        operations.push({ path, method, pathItem, operation });
      }
    }
  }
  return operations;
}

function firstTag(operation: Json): string | null {
  const tags = member(operation, "tags");
  return Array.isArray(tags) && typeof tags[0] === "string" && tags[0].trim() !== "" ? tags[0].trim() : null;
}

/** The tags in the order the document declares them, then the undeclared ones as they are first used. */
function tagOrder(document: Json, operations: readonly Operation[]): string[] {
  const used = new Set<string>();
  for (const { operation } of operations) {
    const tag = firstTag(operation);
    if (tag !== null) used.add(tag);
  }
  const declared = member(document, "tags");
  const order: string[] = [];
  for (const tag of Array.isArray(declared) ? declared : []) {
    const name = stringOf(member(tag, "name")).trim();
    if (used.has(name) && !order.includes(name)) order.push(name);
  }
  for (const tag of used) if (!order.includes(tag)) order.push(tag);
  return order;
}

function requestName(entry: Operation): string {
  const named = stringOf(entry.operation.summary).trim() || stringOf(entry.operation.operationId).trim();
  return (named || `${entry.method.toUpperCase()} ${entry.path}`).slice(0, MAX_NAME);
}

class OpenApiWalk {
  private readonly keys = new Set<string>();
  private readonly security: SecuritySchemes;
  /** What requests that inherit are sent with: the collection's authorisation. */
  private inherited: Auth = { type: "none" };

  constructor(
    private readonly run: ImportRun,
    private readonly collection: Collection,
    document: Json,
  ) {
    this.security = new SecuritySchemes(document, {
      addVariables: (variables) => {
        for (const variable of variables) this.define(variable);
      },
      leaveOut: (name, reason) => run.fail(name, reason),
    });
  }

  /** The document's own security becomes the collection's authorisation. */
  collectionAuth(): void {
    const auth = this.security.collectionAuth();
    if (!auth) return;
    this.collection.auth = auth;
    this.inherited = auth;
  }

  define(variable: Variable): void {
    if (this.keys.has(variable.key)) return;
    this.keys.add(variable.key);
    if (this.collection.variables.length >= MAX_VARIABLES) {
      this.run.fail(variable.key, Refusal.tooManyVariables);
      return;
    }
    this.run.addVariable(this.collection, variable);
  }

  request(entry: Operation, folderId: string | null, index: number): void {
    const run = this.run;
    const name = requestName(entry);
    const checked = validateName(name, "Untitled request");
    if (!checked.ok) {
      run.fail(name, checked.reason);
      return;
    }
    const parts = readParameters(entry.path, mergedParameters(entry.pathItem, entry.operation), {
      define: (key, value) => this.define({ key, value, enabled: true, secret: false }),
      leaveOut: (key, reason) => run.fail(`${name} ${key}`, reason),
    });
    const { body, contentType } = readRequestBody(entry.operation.requestBody, (reason) => run.fail(name, reason));
    const headers: KeyValueRow[] = [...parts.headers];
    if (contentType !== "" && !headers.some((row) => row.key.toLowerCase() === "content-type")) {
      headers.push({ key: "Content-Type", value: contentType, enabled: true });
    }
    const auth: Auth = this.security.authFor(entry.operation);
    const rows = withoutAuthRows(auth.type === "inherit" ? this.inherited : auth, parts.params, headers);
    const ownServer = firstServer(entry.operation.servers) ?? firstServer(entry.pathItem.servers);
    addRequest(
      run,
      {
        collectionId: this.collection.id,
        folderId,
        name: checked.name,
        method: entry.method.toUpperCase(),
        url: `${ownServer ?? "{{baseUrl}}"}${parts.path}`,
        params: rows.query,
        headers: rows.headers,
        body,
        auth,
        sortKey: positionKey(index),
        deprecated: entry.operation.deprecated === true,
        description: stringOf(entry.operation.description).slice(0, MAX_DESCRIPTION),
      },
      name,
    );
  }
}

/** Reads a resolved document (Swagger already in the shape of OpenAPI 3) into `run`. */
export function importOpenApi(
  document: Json,
  remoteRefs: readonly string[],
  workspaceId: string,
  run: ImportRun,
): void {
  for (const ref of remoteRefs) run.fail(ref, REMOTE_REF);
  const title = stringOf(member(member(document, "info"), "title"))
    .trim()
    .slice(0, MAX_NAME);
  const checked = validateName(title, "Imported API");
  if (!checked.ok) {
    run.fail("collection", checked.reason);
    return;
  }
  const collection: Collection = { id: run.collectionId, workspaceId, name: checked.name, sortKey: "z", variables: [] };
  run.addCollection(collection);
  const walk = new OpenApiWalk(run, collection, document);
  walk.define({ key: "baseUrl", value: firstServer(member(document, "servers")) ?? "", enabled: true, secret: false });
  walk.collectionAuth();

  const operations = operationsOf(member(document, "paths"));
  let position = 0;
  for (const entry of operations) {
    if (firstTag(entry.operation) === null) walk.request(entry, null, position++);
  }
  for (const tag of tagOrder(document, operations)) {
    const folderName = validateName(tag.slice(0, MAX_NAME), "Untitled folder");
    const sortKey = positionKey(position++);
    if (!folderName.ok) {
      run.fail(tag, folderName.reason);
      continue;
    }
    const folderId = run.newId("fld");
    run.addFolder({ id: folderId, collectionId: collection.id, parentId: null, name: folderName.name, sortKey });
    let index = 0;
    for (const entry of operations) {
      if (firstTag(entry.operation) === tag) walk.request(entry, folderId, index++);
    }
  }
}
