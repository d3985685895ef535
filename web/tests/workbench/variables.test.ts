import { describe, expect, test } from "vitest";
import type { Variable } from "../../src/model/documents";
import {
  createFiller,
  lookupVariable,
  PreparationError,
  splitTemplate,
  variableAt,
} from "../../src/workbench/variables";
import { environment, variable } from "./fixtures";

const off = { enabled: false };

describe("lookupVariable and send-time filling", () => {
  // [name, environment variables, collection variables, display result, filled text or failure]
  test.each<[string, Variable[], Variable[], string, string]>([
    ["environment wins over collection", [variable("host", "one")], [variable("host", "two")], "value:one", "one"],
    [
      "a disabled environment variable falls back",
      [variable("host", "one", off)],
      [variable("host", "two")],
      "value:two",
      "two",
    ],
    // The display and the send agree: both take the first enabled namesake.
    [
      "a disabled first namesake: the second one counts",
      [variable("host", "one", off), variable("host", "three")],
      [],
      "value:three",
      "three",
    ],
    [
      "an enabled later namesake in the environment beats the collection",
      [variable("host", "one", off), variable("host", "three")],
      [variable("host", "two")],
      "value:three",
      "three",
    ],
    [
      "a disabled namesake before a secret one shows the secret",
      [variable("host", "one", off), variable("host", "s", { secret: true })],
      [],
      "secret",
      "s",
    ],
    ["first enabled collection namesake", [], [variable("host", "x", off), variable("host", "y")], "value:y", "y"],
    ["a secret shows as secret", [variable("host", "s", { secret: true })], [], "secret", "s"],
    ["a null value reads as empty", [variable("host", null)], [], "value:", ""],
    ["keys are case-sensitive", [variable("HOST", "one")], [], "missing", "!Unknown variable '{{host}}'."],
    ["keys are untrimmed", [variable(" host", "one")], [], "missing", "!Unknown variable '{{host}}'."],
  ])("%s", (_name, envVars, collectionVars, display, filled) => {
    const env = environment("env", envVars);
    const col = { variables: collectionVars };
    const hit = lookupVariable("host", env, col);
    expect(hit.kind === "value" ? `value:${hit.value}` : hit.kind).toBe(display);
    const filler = createFiller([env, col]);
    if (filled.startsWith("!")) expect(() => filler.fill("{{host}}")).toThrow(PreparationError);
    if (filled.startsWith("!")) expect(() => filler.fill("{{host}}")).toThrow(filled.slice(1));
    else expect(filler.fill("{{host}}")).toBe(filled);
  });

  test("missing sources contribute nothing", () => {
    expect(lookupVariable("a", null, undefined)).toEqual({ kind: "missing" });
    expect(() => createFiller([]).fill("{{a}}")).toThrow("Unknown variable '{{a}}'.");
  });

  test.each([
    ["blanks inside the braces", "{{  host }}", "one"],
    ["inner blanks are part of the name", "{{ho st}}", "!Unknown variable '{{ho st}}'."],
    ["several references left to right", "{{host}}:{{port}}/x", "one:80/x"],
    ["replacement text is literal", "{{dollar}}", "$& $1"],
    ["single braces are text", "{host} {{{host}}}", "{host} {one}"],
  ])("%s", (_name, text, expected) => {
    const filler = createFiller([
      environment("env", [variable("host", "one"), variable("port", "80"), variable("dollar", "$& $1")]),
    ]);
    if (expected.startsWith("!")) expect(() => filler.fill(text)).toThrow(expected.slice(1));
    else expect(filler.fill(text)).toBe(expected);
  });

  function chain(length: number): Variable[] {
    return Array.from({ length }, (_, i) => variable(`v${i + 1}`, i + 1 < length ? `<{{v${i + 2}}}>` : "end"));
  }

  test.each([
    ["16 levels resolve", chain(16), "ok"],
    ["17 levels fail", chain(17), "A variable refers to itself."],
    ["a self reference fails", [variable("v1", "{{v1}}")], "A variable refers to itself."],
    ["a two-step cycle fails", [variable("v1", "{{v2}}"), variable("v2", "{{v1}}")], "A variable refers to itself."],
  ])("nesting: %s", (_name, variables, expected) => {
    const filler = createFiller([environment("env", variables)]);
    if (expected === "ok") expect(filler.fill("{{v1}}")).toBe(`${"<".repeat(15)}end${">".repeat(15)}`);
    else expect(() => filler.fill("{{v1}}")).toThrow(expected);
  });

  test("secrets: use is recorded, an empty or null secret fails", () => {
    const filler = createFiller([
      environment("env", [
        variable("token", "s3cret", { secret: true }),
        variable("empty", "", { secret: true }),
        variable("nothing", null, { secret: true }),
        variable("plain", "p"),
      ]),
    ]);
    expect(filler.fill("{{plain}}")).toBe("p");
    expect(filler.usedSecret).toBe(false);
    expect(filler.fill("{{token}}")).toBe("s3cret");
    expect(filler.usedSecret).toBe(true);
    expect(() => filler.fill("{{empty}}")).toThrow("The secret variable '{{empty}}' has no value.");
    expect(() => filler.fill("{{nothing}}")).toThrow("The secret variable '{{nothing}}' has no value.");
  });
});

describe("splitTemplate and variableAt", () => {
  const env = environment("env", [variable("host", "h"), variable("key", "k", { secret: true })]);

  test("segments of a text", () => {
    expect(splitTemplate("", env, null)).toEqual([{ type: "text", text: "" }]);
    expect(splitTemplate("{{host}}/a/{{ key }}{{nope}}", env, null)).toEqual([
      { type: "var", raw: "{{host}}", key: "host", hit: { kind: "value", value: "h" }, start: 0, end: 8 },
      { type: "text", text: "/a/" },
      { type: "var", raw: "{{ key }}", key: "key", hit: { kind: "secret" }, start: 11, end: 20 },
      { type: "var", raw: "{{nope}}", key: "nope", hit: { kind: "missing" }, start: 20, end: 28 },
    ]);
  });

  test.each([
    [0, "host"],
    [8, "host"],
    [9, null],
    [11, "key"],
    [20, "key"],
    [21, "nope"],
  ])("position %i is in %s", (position, key) => {
    expect(variableAt("{{host}}/a/{{ key }}{{nope}}", position, env, null)?.key ?? null).toBe(key);
  });
});
