// Export a collection as Postman and read the file back: requests whose
// secrets became the reserved placeholders come back without auth, reported,
// and everything else survives.
import { describe, expect, test } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import { isSensitiveHeader } from "../../src/interchange/export/secrets";
import { exportFile, exportSourceOf } from "../../src/interchange/export/saveExport";
import { decodeQueryPart, splitQuery } from "../../src/interchange/text";
import type { Auth, CollectionFolder, SavedRequest, Scripts } from "../../src/model/documents";
import { richWorkspace, scriptTexts } from "./fixtures";

const { state, collection } = richWorkspace();
const source = exportSourceOf(state, collection.id);
if (!source) throw new Error("the fixture has no collection");
const text = exportFile(source, "postman").text;
const result = await importLocally("guest", text, false);

function folderPath(folders: readonly CollectionFolder[], id: string | null): string[] {
  const path: string[] = [];
  for (
    let at = folders.find((folder) => folder.id === id);
    at;
    at = folders.find((folder) => folder.id === at?.parentId)
  ) {
    path.unshift(at.name);
  }
  return path;
}

function trimmedSecret(auth: Auth): Auth {
  if (auth.type === "bearer") return { ...auth, token: auth.token?.trim() ?? null };
  if (auth.type === "basic") return { ...auth, password: auth.password?.trim() ?? null };
  if (auth.type === "apikey") return { ...auth, value: auth.value?.trim() ?? null };
  return auth;
}

/** The query a request sends: its URL's own, then its rows; a re-import holds the URL's in rows too. */
function sentQuery(request: SavedRequest) {
  const own = request.url.split("?").slice(1).join("?");
  return [...splitQuery(own, decodeQueryPart).map((pair) => ({ ...pair, enabled: true })), ...request.params];
}

/** What of a request an export and import keep: everything but ids, sort keys and sensitive headers. */
function kept(request: SavedRequest, folders: readonly CollectionFolder[]) {
  return {
    path: folderPath(folders, request.folderId),
    method: request.method,
    url: request.url.split("?", 1)[0],
    query: sentQuery(request),
    pathVariables: request.pathVariables ?? [],
    headers: request.headers.filter((row) => !isSensitiveHeader(row.key)),
    body: request.body,
    auth: trimmedSecret(request.auth),
    deprecated: request.deprecated === true,
    scripts: sourcesOf(request.scripts),
  };
}

/** The texts of the scripts; an import marks them as imported, which is all that differs. */
function sourcesOf(scripts: Scripts | undefined) {
  return { preRequest: scripts?.preRequest?.source, postResponse: scripts?.postResponse?.source };
}

function maskedScripts(scripts: Scripts | undefined): Scripts | undefined {
  if (!scripts) return scripts;
  const masked: Scripts = {};
  for (const phase of ["preRequest", "postResponse"] as const) {
    const script = scripts[phase];
    if (script) masked[phase] = { source: script.source.replace("s3cr3t-key", "{{apiKey}}") };
  }
  return masked;
}

describe("a Postman export read back", () => {
  test("scripts come back exactly, on the collection, the folder and the request, marked as imported", () => {
    expect(result.collections[0]?.scripts).toEqual({ preRequest: { source: scriptTexts.login, imported: true } });
    expect(result.folders.find((folder) => folder.name === "Beta")?.scripts).toEqual({
      postResponse: { source: scriptTexts.checks, imported: true },
    });
    expect(result.requests.find((request) => request.name === "Create")?.scripts).toEqual({
      preRequest: { source: scriptTexts.secretInside.replace("s3cr3t-key", "{{apiKey}}"), imported: true },
      postResponse: { source: scriptTexts.checks, imported: true },
    });
  });

  test("the collection, its variables and the three folder levels", () => {
    expect(result.collections[0]?.name).toBe("Shop");
    expect(result.collections[0]?.variables).toEqual([
      { key: "baseUrl", value: "https://api.shop.test", secret: false, enabled: true },
      { key: "off", value: "unused", secret: false, enabled: false },
      // The secret's value never leaves the workspace.
      { key: "apiKey", value: "", secret: true, enabled: true, hasValue: false, secretEdit: "set" },
    ]);
    expect(result.folders.map((folder) => folderPath(result.folders, folder.id))).toEqual([
      ["Alpha"],
      ["Alpha", "Beta"],
      ["Alpha", "Beta", "Gamma"],
    ]);
  });

  const withoutAuth = ["Literal bearer", "Literal basic", "Header key"];

  test("requests whose secrets were literal come back without auth, each with a report line", () => {
    expect(result.failures).toEqual(
      withoutAuth.map((name) => ({
        name,
        reason: "The auth secret was not exported, so the request comes in without auth.",
      })),
    );
    expect(
      result.requests.filter((request) => withoutAuth.includes(request.name)).map((request) => request.auth),
    ).toEqual(withoutAuth.map(() => ({ type: "none" })));
  });

  test("every request survives field by field, those secrets apart", () => {
    const masked = state.requests.map((request) => ({
      ...request,
      auth: withoutAuth.includes(request.name) ? { type: "none" as const } : request.auth,
      headers: request.headers.map((row) => ({ ...row, value: row.value.replace("s3cr3t-key", "{{apiKey}}") })),
      // A secret's value written into a script leaves as a reference too.
      scripts: maskedScripts(request.scripts),
    }));
    const byName = new Map(result.requests.map((request) => [request.name, request]));
    expect(result.requests).toHaveLength(masked.length);
    for (const original of masked) {
      const imported = byName.get(original.name);
      if (!imported) throw new Error(`${original.name} did not come back`);
      expect(kept(imported, result.folders)).toEqual(kept(original, state.folders));
    }
  });

  test("the order of folders and requests in the file is the order of the sort keys", () => {
    const alpha = result.folders.find((folder) => folder.name === "Alpha");
    const top = [
      ...result.folders.filter((f) => f.parentId === null),
      ...result.requests.filter((r) => r.folderId === null),
    ];
    expect(top.sort((a, b) => a.sortKey.localeCompare(b.sortKey)).map((item) => item.name)).toEqual(["Alpha", "List"]);
    const inAlpha = [
      ...result.folders.filter((f) => f.parentId === alpha?.id),
      ...result.requests.filter((r) => r.folderId === alpha?.id),
    ];
    expect(inAlpha.map((item) => [item.name, item.sortKey])).toEqual([
      ["Beta", "000000"],
      ["Create", "000001"],
      ["Lookup", "000002"],
    ]);
  });

  test("a second export of the import gives the same document", () => {
    const again = {
      ...state,
      collections: result.collections,
      folders: result.folders,
      requests: result.requests,
    };
    const secondSource = exportSourceOf(again, result.collections[0]?.id ?? "");
    if (!secondSource) throw new Error("the import made no collection");
    // The literal secrets are gone, so those requests are written without auth; the rest is the same file.
    type Item = { name: string; item?: Item[]; request?: Record<string, unknown> };
    const withoutSecrets = (items: Item[]): Item[] =>
      items.map((item) => {
        if (item.item) return { ...item, item: withoutSecrets(item.item) };
        if (!withoutAuth.includes(item.name)) return item;
        return { ...item, request: { ...item.request, auth: { type: "noauth" } } };
      });
    const first = JSON.parse(text);
    expect(JSON.parse(exportFile(secondSource, "postman").text)).toEqual({
      ...first,
      item: withoutSecrets(first.item),
    });
  });
});
