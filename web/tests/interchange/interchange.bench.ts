// Importing a large Postman collection and exporting it back.
import { bench, describe } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import { exportFile } from "../../src/interchange/export/saveExport";
import { collection } from "./fixtures";

/** 2,000 requests in 200 folders, about 8 MB of JSON. */
function largeCollection(): string {
  const body = JSON.stringify({
    items: Array.from({ length: 68 }, (_, i) => ({ id: i, name: `item ${i}`, tags: ["a", "b"] })),
  });
  const request = (folder: number, index: number) => ({
    name: `Request ${folder}.${index}`,
    request: {
      method: index % 2 === 0 ? "GET" : "POST",
      url: {
        raw: `{{baseUrl}}/folders/${folder}/items/${index}`,
        query: [
          { key: "page", value: String(index) },
          { key: "limit", value: "50" },
        ],
      },
      header: [
        { key: "Accept", value: "application/json" },
        { key: "X-Trace", value: `trace-${folder}-${index}`, description: "correlation id" },
      ],
      auth: { type: "bearer", bearer: [{ key: "token", value: "{{token}}" }] },
      body: { mode: "raw", raw: body, options: { raw: { language: "json" } } },
    },
  });
  const folders = Array.from({ length: 200 }, (_, folder) => ({
    name: `Folder ${folder}`,
    item: Array.from({ length: 10 }, (_, index) => request(folder, index)),
  }));
  return JSON.stringify({
    info: { name: "Large", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    variable: [
      { key: "baseUrl", value: "https://api.test" },
      { key: "token", value: "t", type: "secret" },
    ],
    item: folders,
  });
}

const text = largeCollection();
const imported = await importLocally("guest", text, false);
const source = {
  collection: imported.collections[0] ?? collection(),
  folders: imported.folders,
  requests: imported.requests,
  environment: null,
};

describe(`a collection of 2,000 requests in 200 folders (${(text.length / 1_048_576).toFixed(1)} MB)`, () => {
  bench("import", async () => {
    await importLocally("guest", text, true);
  });
  bench("export as Postman", () => {
    exportFile(source, "postman");
  });
  bench("export as OpenAPI", () => {
    exportFile(source, "openapi");
  });
});
