// Every test collection, exported, passes the strict OpenAPI validator and
// loads in the official Postman collection package with the same requests.
import { readdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { compileErrors, validate } from "@readme/openapi-parser";
import { Collection as PostmanCollection } from "postman-collection";
import { describe, expect, test } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import type { ExportSource } from "../../src/interchange/export/exportSource";
import { exportFile } from "../../src/interchange/export/saveExport";
import type { KeyValueRow } from "../../src/model/documents";
import { fillPathVariables } from "../../src/model/pathVariables";
import { richWorkspace } from "./fixtures";

const folder = fileURLToPath(new URL("./collections/", import.meta.url));

async function imported(file: string): Promise<ExportSource> {
  const result = await importLocally("guest", readFileSync(`${folder}${file}`, "utf8"), false);
  const collection = result.collections[0];
  if (!collection) throw new Error(`${file} made no collection`);
  return { collection, folders: result.folders, requests: result.requests, environment: null };
}

async function rich(): Promise<ExportSource> {
  const { state, collection } = richWorkspace();
  return { collection, folders: state.folders, requests: state.requests, environment: state.environments[0] ?? null };
}

const sources: [string, () => Promise<ExportSource>][] = [
  ["the rich workspace", rich],
  ...readdirSync(folder)
    .filter((file) => file.endsWith(".json"))
    .map((file): [string, () => Promise<ExportSource>] => [file, () => imported(file)]),
];

interface Item {
  name: string;
  item?: Item[];
  request?: { method: string; url: string | { raw: string; variable?: KeyValueRow[] } };
}

/** The requests of the file, each URL with its path variables filled as this workbench fills them. */
function requestsOf(items: readonly Item[]): { name: string; method: string; url: string }[] {
  return items.flatMap((item) => {
    if (item.item) return requestsOf(item.item);
    const url = item.request?.url;
    const raw = typeof url === "string" ? url : (url?.raw ?? "");
    const rows = typeof url === "string" ? [] : (url?.variable ?? []).map((row) => ({ ...row, enabled: true }));
    return [{ name: item.name, method: item.request?.method ?? "", url: fillPathVariables(raw, rows) }];
  });
}

function loadedRequests(collection: PostmanCollection): { name: string; method: string; url: string }[] {
  const walk = (
    items: ReturnType<PostmanCollection["items"]["all"]>,
  ): { name: string; method: string; url: string }[] =>
    items.flatMap((item) =>
      item.items
        ? walk(item.items.all())
        : [{ name: item.name, method: item.request?.method ?? "", url: item.request?.url.toString() ?? "" }],
    );
  return walk(collection.items.all());
}

describe.each(sources)("%s", (_name, source) => {
  test("the OpenAPI export passes the strict validator", async () => {
    const document = JSON.parse(exportFile(await source(), "openapi").text);
    const result = await validate(document);
    expect(result.valid ? "" : compileErrors(result)).toBe("");
  });

  test("the Postman export loads in the official package with the same requests", async () => {
    const exported = await source();
    const document = JSON.parse(exportFile(exported, "postman").text);
    const loaded = new PostmanCollection(document);
    // Every request is there, and the package builds the URL we wrote from its parts, path variables filled.
    expect(loadedRequests(loaded)).toEqual(requestsOf(document.item));
    expect(
      requestsOf(document.item)
        .map((request) => request.name)
        .sort(),
    ).toEqual(exported.requests.map((request) => request.name).sort());
  });
});
