// Thousands of random and mutated inputs for every reader: none may throw
// anything but its specified refusal, and every result keeps to its limits.
import { readFileSync } from "node:fs";
import { CORE_SCHEMA, load, mergeTag } from "js-yaml";
import { describe, expect, test } from "vitest";
import { ApiError } from "../../src/model/apiError";
import { importLocally } from "../../src/interchange/collection/importLocally";
import type { ImportResult } from "../../src/model/importResult";
import { Reason, Refusal } from "../../src/interchange/collection/limits";
import { parseCurl } from "../../src/interchange/curl/parseCurl";
import {
  EnvironmentFileError,
  EnvironmentRefusal,
  readEnvironmentFile,
} from "../../src/interchange/environment/readEnvironment";
import { har, harEntry } from "./harFixtures";

/** A small seeded generator, so that a failing case can be replayed. */
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (below: number) => Math.floor(next() * below);
  const pick = <T>(items: readonly T[]): T => items[int(items.length)] as T;
  return { next, int, pick };
}
type Random = ReturnType<typeof generator>;

const NASTY_STRINGS = [
  "",
  " ",
  "\uFEFF",
  "\uD800",
  "\uDFFF\uD800",
  "😀",
  "\u0000",
  "__zem_x",
  "{{__zem_token}}",
  "{{ __ZEM_value }}",
  "%",
  "%zz",
  "%E0%A4%A",
  "a=b&c",
  "?#",
  "constructor",
  "__proto__",
  "toString",
  "GET",
  "file",
  "formdata",
  "urlencoded",
  "raw",
  "secret",
  "x".repeat(300),
  "y".repeat(9000),
];

function randomScalar(random: Random): unknown {
  switch (random.int(7)) {
    case 0:
      return null;
    case 1:
      return random.next() < 0.5;
    case 2:
      return random.pick([0, -0, 1, -1, 1e308, 1.5, 2 ** 53]);
    case 3:
      return random.pick(NASTY_STRINGS);
    case 4:
      return "z".repeat(random.int(40) === 0 ? 1_100_000 : random.int(50));
    case 5:
      return [];
    default:
      return {};
  }
}

function deepValue(depth: number): unknown {
  let value: unknown = "leaf";
  for (let level = 0; level < depth; level += 1) value = level % 2 === 0 ? [value] : { k: value };
  return value;
}

/** JSON text nested deeper than the built-in writer (and this test's own stringify) can go. */
function deepText(depth: number): string {
  return `${'[{"k":'.repeat(depth)}"leaf"${"}]".repeat(depth)}`;
}

function randomValue(random: Random): unknown {
  const roll = random.int(10);
  if (roll === 0) return deepValue(random.pick([50, 500, 1500]));
  if (roll === 1) return Array.from({ length: random.int(4) }, () => randomScalar(random));
  if (roll === 2) return { key: randomScalar(random), value: randomScalar(random), type: randomScalar(random) };
  return randomScalar(random);
}

function baseCollection(): Record<string, unknown> {
  const request = (name: string) => ({
    name,
    event: [{ listen: "test", script: { exec: ["pm.test()"] } }],
    request: {
      method: "POST",
      url: { raw: "https://h/x?a=1", query: [{ key: "a", value: "1" }] },
      header: [{ key: "A", value: "1" }, "B: 2"],
      auth: { type: "bearer", bearer: [{ key: "token", value: "t" }] },
      body: {
        mode: "formdata",
        formdata: [
          { key: "f", value: "v", type: "text" },
          { key: "g", type: "file" },
        ],
      },
    },
  });
  return {
    info: { name: "Fuzz", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    variable: [
      { key: "a", value: "1" },
      { key: "s", value: "2", type: "secret" },
    ],
    auth: { type: "basic", basic: { username: "u", password: "p" } },
    item: [
      request("one"),
      { name: "f", auth: { type: "noauth" }, item: [request("two"), { name: "g", item: [request("three")] }] },
    ],
  };
}

/** Every object and list inside the value, with a way to change a member. */
function slots(root: unknown): { holder: Record<string, unknown> | unknown[]; key: string | number }[] {
  const found: { holder: Record<string, unknown> | unknown[]; key: string | number }[] = [];
  const stack: unknown[] = [root];
  while (stack.length > 0) {
    const value = stack.pop();
    if (Array.isArray(value)) {
      value.forEach((item, index) => {
        found.push({ holder: value, key: index });
        stack.push(item);
      });
    } else if (value && typeof value === "object") {
      for (const [key, item] of Object.entries(value)) {
        found.push({ holder: value as Record<string, unknown>, key });
        stack.push(item);
      }
    }
  }
  return found;
}

function mutate(document: unknown, random: Random): unknown {
  const copy = structuredClone(document);
  const count = 1 + random.int(4);
  for (let i = 0; i < count; i += 1) {
    const all = slots(copy);
    if (all.length === 0) break;
    const slot = random.pick(all);
    const holder = slot.holder as Record<string | number, unknown>;
    if (random.int(5) === 0 && !Array.isArray(slot.holder)) delete holder[slot.key];
    else holder[slot.key] = randomValue(random);
  }
  return copy;
}

function textMutation(text: string, random: Random): string {
  switch (random.int(4)) {
    case 0:
      return text.slice(0, random.int(text.length));
    case 1: {
      const at = random.int(text.length);
      return text.slice(0, at) + random.pick(['"', "{", "]", ",", "\\", "\uD800", ":"]) + text.slice(at);
    }
    case 2:
      return `\uFEFF ${text}`;
    default:
      return text.replace(/"/g, random.next() < 0.5 ? "'" : '"');
  }
}

const REFUSALS: ReadonlySet<string> = new Set([
  ...Object.values(Refusal),
  "This cURL command could not be parsed.",
  "This cURL command has no URL.",
]);
const REASONS: ReadonlySet<string> = new Set([...Object.values(Reason), "file reads are not imported"]);

/** Checks one import; true when it produced a result rather than a refusal. */
async function checkImport(text: string, reasons: ReadonlySet<string> | null = REASONS): Promise<boolean> {
  let result: ImportResult;
  try {
    result = await importLocally("guest", text, true);
  } catch (error) {
    expect(error).toBeInstanceOf(ApiError);
    const refusal = error as ApiError;
    expect([refusal.status, refusal.code]).toEqual([422, "validation_error"]);
    if (reasons) expect(REFUSALS, refusal.message).toContain(refusal.message);
    else expect(refusal.message).toMatch(/^[A-Z].*\.$/);
    return false;
  }
  expect(result.total).toBe(result.imported + result.failures.length);
  expect(result.requests.length).toBeLessThanOrEqual(2000);
  for (const failure of result.failures) {
    if (reasons) expect(reasons, failure.reason).toContain(failure.reason);
    expect(failure.name.length).toBeGreaterThan(0);
    expect(failure.name.length).toBeLessThanOrEqual(200);
  }
  for (const request of result.requests) {
    expect(request.method).toMatch(/^[A-Z][A-Z0-9]{0,15}$/);
    expect(request.url.length).toBeLessThanOrEqual(8192);
    expect(request.params.length).toBeLessThanOrEqual(50);
    expect(request.headers.length).toBeLessThanOrEqual(50);
    expect(request.name.length).toBeLessThanOrEqual(200);
    expect(request.body.content.length).toBeLessThanOrEqual(1_048_576);
    for (const row of [...request.params, ...request.headers]) {
      expect(typeof row.key).toBe("string");
      expect((row.description ?? "").length).toBeLessThanOrEqual(1000);
    }
  }
  expect(result.collections[0]?.variables.length ?? 0).toBeLessThanOrEqual(100);
  return true;
}

describe("the collection importer", () => {
  test("mutated collections", async () => {
    const random = generator(7);
    const base = baseCollection();
    let read = 0;
    for (let i = 0; i < 1500; i += 1) if (await checkImport(JSON.stringify(mutate(base, random)))) read += 1;
    // Most mutations leave a collection to read: the walk itself is what is being tried.
    expect(read).toBeGreaterThan(750);
  }, 60_000);

  test("mutated and truncated texts", async () => {
    const random = generator(11);
    const text = JSON.stringify(baseCollection(), null, 2);
    for (let i = 0; i < 1500; i += 1) await checkImport(textMutation(text, random));
  }, 60_000);

  test.each([
    ["deep nesting in place of the items", `{"info":{"name":"x"},"item":${"[".repeat(100_000)}${"]".repeat(100_000)}}`],
    ["a deep name", `{"info":{"name":${deepText(50_000)}},"item":[{"name":${deepText(50_000)},"request":"h"}]}`],
    [
      "a deep header value",
      `{"info":{},"item":[{"request":{"url":"h","header":[{"key":"k","value":${deepText(50_000)}}]}}]}`,
    ],
    [
      "a deep description",
      `{"info":{},"item":[{"request":{"url":{"raw":"h","query":[{"key":"k","description":${deepText(50_000)}}]}}}]}`,
    ],
    [
      "a deep auth parameter",
      `{"info":{},"item":[{"request":{"url":"h","auth":{"type":"basic","basic":{"username":${deepText(50_000)}}}}}]}`,
    ],
    ["a deep variable value", `{"info":{},"item":[],"variable":[{"key":"v","value":${deepText(50_000)}}]}`],
    ["unbalanced brackets", "[".repeat(1_000_000)],
    ["a huge string", `"${"s".repeat(9_000_000)}"`],
    ["many empty items", JSON.stringify({ info: {}, item: Array.from({ length: 6000 }, () => ({})) })],
    ["many folders", JSON.stringify({ info: {}, item: Array.from({ length: 6000 }, () => ({ item: [] })) })],
  ])("%s", async (_, text) => {
    await checkImport(text);
  });
});

describe("the other formats' readers", () => {
  const yaml = { schema: CORE_SCHEMA.withTags(mergeTag) };
  const documents: [string, unknown][] = [
    ["OpenAPI", load(readFileSync(new URL("./fixtures/petstore.yaml", import.meta.url), "utf8"), yaml)],
    ["Insomnia", load(readFileSync(new URL("./fixtures/insomnia.yaml", import.meta.url), "utf8"), yaml)],
    [
      "HAR",
      JSON.parse(
        har([harEntry(), harEntry({ method: "POST", postData: { mimeType: "application/json", text: "{}" } })]),
      ),
    ],
  ];
  test.each(documents)(
    "mutated %s documents read or are refused in words",
    async (_, document) => {
      const random = generator(23);
      for (let i = 0; i < 400; i += 1) await checkImport(JSON.stringify(mutate(document, random)), null);
    },
    60_000,
  );
});

const CURL_PIECES = [
  "curl",
  "CURL.EXE",
  " ",
  "\t",
  "\n",
  "\\\n",
  "\\\r\n",
  "\\",
  "'",
  '"',
  "-X",
  "-XPOST",
  "-H",
  "-d",
  "--data-urlencode",
  "--json",
  "-G",
  "-I",
  "-u",
  "-b",
  "--url=",
  "-k",
  "@",
  "@@",
  "=",
  "?",
  "#",
  "&",
  ":",
  "Authorization: Basic ",
  "Authorization: Bearer ",
  "Content-Type: application/json",
  "https://h/x",
  "$",
  "`",
  "\uD800",
  "😀",
  "%",
];

describe("the cURL reader", () => {
  test("random command lines", async () => {
    const random = generator(3);
    for (let i = 0; i < 5000; i += 1) {
      const pieces = Array.from({ length: 1 + random.int(25) }, () => random.pick(CURL_PIECES));
      if (random.next() < 0.7) pieces.unshift("curl ");
      const text = pieces.join(random.next() < 0.5 ? " " : "");
      if (i % 10 === 0) await checkImport(text);
      const result = parseCurl(text);
      if (!result.ok) {
        expect(["This cURL command could not be parsed.", "This cURL command has no URL."]).toContain(result.message);
        continue;
      }
      expect(result.method).toBe(result.method.toUpperCase());
      expect(result.method).not.toBe("");
      expect(result.url).not.toContain("#");
      expect(["none", "json", "urlencoded", "form", "raw", "file"]).toContain(result.body.mode);
      expect(result.warnings.length).toBeLessThanOrEqual(1);
    }
  }, 60_000);

  test.each([
    ["a long unbalanced quote", `curl '${"a".repeat(200_000)}`],
    ["many options", `curl ${"-H x:y ".repeat(20_000)}https://h/`],
    ["a very long word", `curl ${"\\a".repeat(100_000)}`],
  ])("%s", (_, text) => {
    expect(() => parseCurl(text)).not.toThrow();
  });
});

function checkEnvironment(text: string): void {
  try {
    const file = readEnvironmentFile(text);
    expect(file.name).toBe(file.name.trim());
    expect(file.variables.length).toBeLessThanOrEqual(100);
    for (const variable of file.variables) expect(typeof variable.value).toBe("string");
  } catch (error) {
    expect(error).toBeInstanceOf(EnvironmentFileError);
    expect(Object.values(EnvironmentRefusal)).toContain((error as Error).message);
  }
}

describe("the environment reader", () => {
  const base = {
    name: "Env",
    values: [
      { key: "a", value: "1", type: "default", enabled: true },
      { key: "b", value: "2", type: "secret", enabled: false },
    ],
  };

  test("mutated environments and texts", () => {
    const random = generator(5);
    const text = JSON.stringify(base);
    for (let i = 0; i < 2000; i += 1) {
      checkEnvironment(JSON.stringify(mutate(base, random)));
      checkEnvironment(textMutation(text, random));
    }
  }, 60_000);

  test.each([
    ["deep nesting", "[".repeat(1_000_000)],
    ["a deep value", `{"name":"x","values":[{"key":"k","value":${deepText(50_000)}}]}`],
    ["a huge text", " ".repeat(10_485_761)],
  ])("%s", (_, text) => {
    checkEnvironment(text);
  });
});
