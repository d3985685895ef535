// What the script editor offers and marks: completion of the script API from
// its type definition, and syntax errors where the runtime would report them.
import { describe, expect, test } from "vitest";
import { memberPathBefore, membersAt } from "../../../src/views/scripts/pmApi";
import { syntaxProblem } from "../../../src/views/scripts/syntaxCheck";

const names = (line: string) => {
  const { path, prefix } = memberPathBefore(line);
  return { prefix, names: membersAt(path).map((member) => member.name) };
};

describe("completion after a dot", () => {
  test.each([
    ["the top level", "pm", "pm", ["pm", "postman", "console"]],
    ["pm's members", "pm.", "", ["environment", "collectionVariables", "globals", "variables", "request", "response"]],
    ["a scope's methods", "  pm.environment.se", "se", ["get", "set", "unset", "has", "replaceIn", "toObject"]],
    ["through a call", "pm.expect(body.items[0]).to.", "", ["be", "have", "equal", "include", "property"]],
    ["a call inside the call", "const x = pm.expect(f(a, b)).to.have.", "", ["status", "header", "jsonBody"]],
    ["the response's assertions", "pm.response.to.have.st", "st", ["status", "header", "body"]],
    ["the request's headers", "pm.request.headers.", "", ["add", "upsert", "remove"]],
    ["what sendRequest gives", "pm.sendRequest(url).", "", ["code", "json", "text"]],
  ])("%s", (_what, line, prefix, expected) => {
    const found = names(line);
    expect(found.prefix).toBe(prefix);
    expect(found.names).toEqual(expect.arrayContaining(expected));
  });

  test.each([
    ["an unknown object", "foo.bar."],
    ["past the end of the API", "pm.info.requestName."],
  ])("nothing for %s", (_what, line) => {
    expect(names(line).names).toEqual([]);
  });
});

describe("syntax errors", () => {
  test.each<[string, string, { line: number; column: number } | null]>([
    ["a clean script", 'pm.test("a", () => pm.response.to.have.status(200));', null],
    ["return and await at the top, as the runtime allows", "const r = await pm.sendRequest('x');\nreturn r;", null],
    ["a missing operand", "const a = 1;\nconst b = ;", { line: 2, column: 11 }],
    ["an unclosed call", "pm.test('x', () => {\n", { line: 2, column: 1 }],
  ])("%s", (_what, source, place) => {
    const problem = syntaxProblem(source);
    if (place === null) expect(problem).toBeNull();
    else expect(problem).toMatchObject(place);
  });

  test("the message leaves the place to the mark", () => {
    expect(syntaxProblem("const = 1")?.message).toBe("Unexpected token");
  });
});
