// The walk over a Postman v2.1 collection: folders, requests, variables,
// inherited authorisation and scripts.
import { authSecrets, importedSecret } from "../../model/authParts";
import type { Auth, Collection, Scripts, SecretValue, Variable } from "../../model/documents";
import { isVariableReference } from "../../workbench/secrets";
import { settingsOfBehavior } from "./postmanBehavior";
import { validationError } from "../../model/apiError";
import { isRecord, isSet, member, readText } from "../text";
import { type ImportRun, positionKey } from "./importRun";
import {
  hasReservedReference,
  isReservedName,
  MAX_FOLDER_DEPTH,
  MAX_VARIABLE_VALUE,
  MAX_VARIABLES,
  Reason,
  Refusal,
  VARIABLE_KEY,
} from "./limits";
import { readAuth } from "./postmanAuth";
import { readBody, readHeaders, requestBreach, withoutAuthRows } from "./postmanRequest";
import { readScripts } from "./postmanScripts";
import { readUrl, validateName } from "./postmanValues";

const NO_AUTH: Auth = { type: "none" };

interface Parent {
  folderId: string | null;
  depth: number;
  /** What a request here is sent with when it inherits; its rows that carry the same are left out. */
  effective: Auth;
}

/** A secret the export withheld comes in empty, to be entered again. */
function unwithheld(secret: SecretValue): SecretValue {
  return hasReservedReference(secret.value ?? "") ? importedSecret("") : secret;
}

/**
 * The kinds with several settings keep them when a secret was withheld; the
 * secret comes in empty. The single-secret kinds come in without auth, as before.
 */
function withoutWithheld(auth: Auth): Auth | null {
  if (!authSecrets(auth).some(hasReservedReference)) return auth;
  switch (auth.type) {
    case "digest":
    case "ntlm":
      return { ...auth, password: "", hasValue: false };
    case "awsv4":
      return { ...auth, secretKey: unwithheld(auth.secretKey), sessionToken: unwithheld(auth.sessionToken) };
    case "oauth2":
      return {
        ...auth,
        clientSecret: unwithheld(auth.clientSecret),
        userPassword: unwithheld(auth.userPassword),
        accessToken: unwithheld(auth.accessToken),
        refreshToken: unwithheld(auth.refreshToken),
      };
    default:
      return null;
  }
}

class PostmanWalk {
  constructor(
    private readonly run: ImportRun,
    private readonly collectionId: string,
  ) {}

  scriptsOf(owner: unknown, name: string): { scripts?: Scripts } {
    const scripts = readScripts(member(owner, "event"), (kind, reason) => this.run.fail(`${name} ${kind}`, reason));
    return scripts ? { scripts } : {};
  }

  /** The owner's own authorisation; null when it inherits its parent's. */
  ownAuth(owner: unknown, name: string): Auth | null {
    const read = readAuth(member(owner, "auth"));
    if (read.kind === "inherit") return null;
    // What cannot be read is not replaced by what the parent has: the owner sends none.
    if (read.kind === "unsupported") {
      this.run.fail(name, Reason.authType);
      return NO_AUTH;
    }
    const kept = withoutWithheld(read.auth);
    if (kept !== read.auth) this.run.fail(name, kept ? Reason.secretWithheld : Reason.secretNotExported);
    return kept ?? NO_AUTH;
  }

  /** A folder's or the collection's authorisation: recorded when it holds a secret of its own. */
  containerAuth(owner: unknown, name: string): Auth | null {
    const auth = this.ownAuth(owner, name);
    if (auth && authSecrets(auth).some((secret) => !isVariableReference(secret))) this.run.secretRequests.push(name);
    return auth;
  }

  readVariables(entries: unknown): void {
    if (!Array.isArray(entries)) return;
    const run = this.run;
    const seen = new Set<string>();
    for (const entry of entries) {
      const key = readText(member(entry, "key")).trim();
      const failName = key === "" ? "variable" : key;
      if (!isRecord(entry)) {
        run.fail(failName, Reason.variableUnreadable);
        continue;
      }
      const value = readText(member(entry, "value"));
      if (isReservedName(key) || hasReservedReference(value)) run.fail(failName, Reason.reserved);
      else if (!VARIABLE_KEY.test(key)) run.fail(failName, Reason.variableKey);
      else if (value.length > MAX_VARIABLE_VALUE) run.fail(failName, Reason.variableValue);
      else if (seen.has(key)) run.fail(failName, Reason.variableDuplicate);
      else {
        seen.add(key);
        const secret = readText(member(entry, "type")).toLowerCase() === "secret";
        const enabled = !isSet(member(entry, "disabled"));
        const variable: Variable = secret
          ? { key, value, secret, enabled, hasValue: value !== "", secretEdit: "set" }
          : { key, value, secret, enabled };
        run.variables.push(variable);
        if (secret) run.secretVariables.push(key);
      }
    }
    if (run.variables.length > MAX_VARIABLES) throw validationError(Refusal.tooManyVariables);
  }

  walkItems(items: readonly unknown[], parent: Parent): void {
    items.forEach((item, index) => {
      if (!isRecord(item)) this.run.fail("Item", Reason.itemUnreadable);
      else if (Array.isArray(member(item, "item"))) this.folder(item, index, parent);
      else this.request(item, index, parent);
    });
  }

  folder(item: Record<string, unknown>, index: number, parent: Parent): void {
    if (parent.depth + 1 > MAX_FOLDER_DEPTH) throw validationError(Refusal.tooDeep);
    const checked = validateName(member(item, "name"), "Untitled folder");
    if (!checked.ok) {
      this.run.fail(readText(member(item, "name")) || "folder", checked.reason);
      return;
    }
    const id = this.run.newId("fld");
    const auth = this.containerAuth(item, checked.name);
    this.run.addFolder({
      id,
      collectionId: this.collectionId,
      parentId: parent.folderId,
      name: checked.name,
      sortKey: positionKey(index),
      ...this.scriptsOf(item, checked.name),
      ...(auth ? { auth } : {}),
    });
    this.walkItems(member(item, "item") as unknown[], {
      folderId: id,
      depth: parent.depth + 1,
      effective: auth ?? parent.effective,
    });
  }

  request(item: Record<string, unknown>, index: number, parent: Parent): void {
    const run = this.run;
    const failName = readText(member(item, "name")) || "Untitled request";
    const scripts = this.scriptsOf(item, failName);
    const checked = validateName(member(item, "name"), "Untitled request");
    if (!checked.ok) {
      run.fail(failName, checked.reason);
      return;
    }
    const request = member(item, "request");
    if (typeof request !== "string" && !isRecord(request)) {
      run.fail(failName, Reason.requestUnreadable);
      return;
    }
    const source = typeof request === "string" ? { url: request } : request;
    const url = readUrl(member(source, "url"));
    // An export writes a secret it may not give out as a reserved placeholder: see ownAuth.
    const own = this.ownAuth(source, failName);
    const auth: Auth = own ?? { type: "inherit" };
    const method = readText(member(source, "method")).trim().toUpperCase() || "GET";
    const rows = withoutAuthRows(own ?? parent.effective, url.query, readHeaders(member(source, "header")));
    const body = readBody(member(source, "body"), (reason) => run.fail(failName, reason));
    const zembra = member(item, "_zembra");
    const deprecated = isRecord(zembra) && member(zembra, "deprecated") === true;
    const settings = settingsOfBehavior(member(item, "protocolProfileBehavior"));
    const secrets = authSecrets(auth);
    const fields = {
      method,
      url: url.url,
      params: rows.query,
      pathVariables: url.pathVariables,
      headers: rows.headers,
      body,
      secrets,
    };
    const breach = requestBreach(fields);
    if (breach) {
      run.fail(failName, breach);
      return;
    }
    run.addRequest(
      {
        id: run.newId("req"),
        collectionId: this.collectionId,
        folderId: parent.folderId,
        name: checked.name,
        method,
        url: url.url,
        params: rows.query,
        ...(url.pathVariables.length > 0 ? { pathVariables: url.pathVariables } : {}),
        headers: rows.headers,
        body,
        auth,
        ...(settings ? { settings } : {}),
        deprecated,
        sortKey: positionKey(index),
        formatVersion: 1,
        ...scripts,
      },
      secrets.length > 0,
    );
  }
}

/** Reads a parsed Postman collection into `run`; gives the collection when its name passed. */
export function importPostman(
  document: Record<string, unknown>,
  workspaceId: string,
  run: ImportRun,
): Collection | null {
  const info = member(document, "info");
  const checked = validateName(member(info, "name"), "Imported collection");
  if (!checked.ok) {
    run.fail("collection", checked.reason);
    return null;
  }
  const walk = new PostmanWalk(run, run.collectionId);
  const scripts = walk.scriptsOf(document, checked.name);
  walk.readVariables(member(document, "variable"));
  const auth = walk.containerAuth(document, checked.name);
  walk.walkItems(member(document, "item") as unknown[], { folderId: null, depth: 0, effective: auth ?? NO_AUTH });
  return {
    id: run.collectionId,
    workspaceId,
    name: checked.name,
    sortKey: "z",
    variables: run.variables,
    ...scripts,
    ...(auth ? { auth } : {}),
  };
}
