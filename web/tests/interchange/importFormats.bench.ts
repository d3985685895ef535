// Importing a 2,000-operation API description (JSON and YAML) and a
// 2,000-entry HAR recording, whole: parsing, references, the walk, the result.
import { bench, describe } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import { largeHar, largeOpenApiJson, largeOpenApiYaml } from "./largeImports";

const json = largeOpenApiJson();
const yaml = largeOpenApiYaml();
const har = largeHar();
const mb = (text: string) => (text.length / 1_048_576).toFixed(1);

describe("importing 2,000 operations or entries", () => {
  bench(`OpenAPI 3.0 JSON, 2,000 operations (${mb(json)} MB)`, async () => {
    await importLocally("guest", json, true);
  });
  bench(`OpenAPI 3.0 YAML, 2,000 operations (${mb(yaml)} MB)`, async () => {
    await importLocally("guest", yaml, true);
  });
  bench(`HAR 1.2, 2,000 entries (${mb(har)} MB)`, async () => {
    await importLocally("guest", har, true);
  });
});
