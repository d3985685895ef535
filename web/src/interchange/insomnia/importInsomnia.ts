// An Insomnia v4 export (JSON or YAML) as collections: each workspace a
// collection, request groups as folders, requests with their bodies and
// authorisation, and the workspace's environments.
import type { Auth, Collection } from "../../model/documents";
import { addRequest } from "../collection/addRequest";
import { type ImportRun, positionKey } from "../collection/importRun";
import { MAX_FOLDER_DEPTH, Reason, Refusal } from "../collection/limits";
import { withoutAuthRows } from "../collection/postmanRequest";
import { validateName } from "../collection/postmanValues";
import { validationError } from "../../model/apiError";
import { isRecord, member, readText } from "../text";
import { readEnvironments } from "./insomniaEnvironments";
import { readInsomniaAuth, readInsomniaRequest } from "./insomniaRequest";
import { TemplateReader } from "./templates";

type Json = Record<string, unknown>;

const TEMPLATE_TAGS = "template tags are not imported";

/** Kinds of item that have no counterpart here, with the sentence that reports them. */
const LEFT_OUT_KINDS: Record<string, string> = {
  grpc_request: "gRPC requests are not imported.",
  websocket_request: "WebSocket requests are not imported.",
  api_spec: "API designs are not imported.",
  unit_test_suite: "tests are not imported",
  unit_test: "tests are not imported",
};

/** The export format's number: 4 for a v4 export, 5 for the newer files; null for anything else. */
export function insomniaFormat(document: Record<string, unknown>): number | null {
  if (document._type === "export") return Number(readText(document.__export_format)) || 0;
  const type = readText(document.type);
  return /^(?:collection|spec|environment)\.insomnia\.rest\/\d/.test(type)
    ? Number(type.split("/")[1]?.split(".")[0])
    : null;
}

interface Parent {
  folderId: string | null;
  depth: number;
  auth: Auth;
}

class InsomniaWalk {
  private readonly children = new Map<string, Json[]>();

  constructor(
    private readonly run: ImportRun,
    private readonly collection: Collection,
    resources: readonly Json[],
  ) {
    for (const resource of resources) {
      const parent = readText(resource.parentId);
      const list = this.children.get(parent);
      if (list) list.push(resource);
      else this.children.set(parent, [resource]);
    }
  }

  /** Children in Insomnia's order: by `metaSortKey`, then as listed. */
  private childrenOf(id: string): Json[] {
    const list = this.children.get(id) ?? [];
    const key = (resource: Json) => (typeof resource.metaSortKey === "number" ? resource.metaSortKey : 0);
    return list
      .map((resource, index) => ({ resource, index }))
      .sort((a, b) => key(a.resource) - key(b.resource) || a.index - b.index)
      .map((entry) => entry.resource);
  }

  walk(id: string, parent: Parent): void {
    let position = 0;
    for (const resource of this.childrenOf(id)) {
      const type = readText(resource._type);
      if (type === "request_group") this.folder(resource, position++, parent);
      else if (type === "request") this.request(resource, position++, parent);
      else if (Object.hasOwn(LEFT_OUT_KINDS, type)) {
        this.run.fail(readText(resource.name) || type, LEFT_OUT_KINDS[type] as string);
        position += 1;
      }
    }
  }

  private authOf(value: unknown, name: string, inherited: Auth, templates: TemplateReader): Auth {
    const auth = readInsomniaAuth(value, templates);
    if (auth === "inherit") return inherited;
    if (auth === null) {
      this.run.fail(name, Reason.authType);
      return { type: "none" };
    }
    return auth;
  }

  private folder(resource: Json, position: number, parent: Parent): void {
    if (parent.depth + 1 > MAX_FOLDER_DEPTH) throw validationError(Refusal.tooDeep);
    const checked = validateName(resource.name, "Untitled folder");
    if (!checked.ok) {
      this.run.fail(readText(resource.name) || "folder", checked.reason);
      return;
    }
    const id = this.run.newId("fld");
    this.run.addFolder({
      id,
      collectionId: this.collection.id,
      parentId: parent.folderId,
      name: checked.name,
      sortKey: positionKey(position),
    });
    const environment = member(resource, "environment");
    if (isRecord(environment) && Object.keys(environment).length > 0) {
      this.run.fail(checked.name, "folder environments are not imported");
    }
    const templates = new TemplateReader();
    const auth = this.authOf(resource.authentication, checked.name, parent.auth, templates);
    if (templates.tags) this.run.fail(checked.name, TEMPLATE_TAGS);
    this.walk(readText(resource._id), { folderId: id, depth: parent.depth + 1, auth });
  }

  private request(resource: Json, position: number, parent: Parent): void {
    const run = this.run;
    const failName = readText(resource.name) || "Untitled request";
    const checked = validateName(resource.name, "Untitled request");
    if (!checked.ok) {
      run.fail(failName, checked.reason);
      return;
    }
    const templates = new TemplateReader();
    const parts = readInsomniaRequest(resource, templates, (reason) => run.fail(failName, reason));
    const auth = this.authOf(resource.authentication, failName, parent.auth, templates);
    if (templates.tags) run.fail(failName, TEMPLATE_TAGS);
    const rows = withoutAuthRows(auth, parts.params, parts.headers);
    addRequest(
      run,
      {
        ...parts,
        collectionId: this.collection.id,
        folderId: parent.folderId,
        name: checked.name,
        params: rows.query,
        headers: rows.headers,
        auth,
        sortKey: positionKey(position),
      },
      failName,
    );
  }
}

export function importInsomnia(document: Record<string, unknown>, workspaceId: string, run: ImportRun): string {
  const list = member(document, "resources");
  const resources = (Array.isArray(list) ? list : []).filter(isRecord);
  const workspaces = resources.filter((resource) => resource._type === "workspace");
  const label = `Insomnia v4 · ${workspaces.length} ${workspaces.length === 1 ? "workspace" : "workspaces"}`;
  for (const workspace of workspaces) {
    const checked = validateName(workspace.name, "Imported workspace");
    if (!checked.ok) {
      run.fail(readText(workspace.name) || "workspace", checked.reason);
      continue;
    }
    const id = run.collections.length === 0 ? run.collectionId : run.newId("col");
    const collection: Collection = { id, workspaceId, name: checked.name, sortKey: "z", variables: [] };
    run.addCollection(collection);
    const walk = new InsomniaWalk(run, collection, resources);
    walk.walk(readText(workspace._id), { folderId: null, depth: 0, auth: { type: "none" } });
    readEnvironments({ id: readText(workspace._id), name: checked.name }, resources, workspaceId, run);
  }
  const known = new Set(resources.map((resource) => readText(resource._id)));
  for (const resource of resources) {
    const type = readText(resource._type);
    if ((type === "request" || type === "request_group") && !known.has(readText(resource.parentId))) {
      run.fail(readText(resource.name) || "Item", "This item is not in any workspace.");
    }
  }
  return label;
}
