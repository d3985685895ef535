import { describe, expect, test } from "vitest";
import { EnvironmentFileError, readEnvironmentFile } from "../../src/interchange/environment/readEnvironment";

const environment = (values: unknown, extra: Record<string, unknown> = {}) =>
  JSON.stringify({ name: "Staging", values, ...extra });

function failure(text: string): string {
  try {
    readEnvironmentFile(text);
  } catch (error) {
    if (error instanceof EnvironmentFileError) return error.message;
    throw error;
  }
  throw new Error("the file was accepted");
}

describe("reading an environment file", () => {
  test("a typical export with plain and secret values", () => {
    const text = `\uFEFF  ${JSON.stringify({
      id: "x",
      name: "  Staging  ",
      values: [
        { key: "base", value: "https://h", type: "default", enabled: true },
        { key: " token ", value: "s3cret", type: "SECRET", enabled: true },
        { key: "off", value: 5, enabled: false },
        { key: "str", value: null, enabled: "false" },
        { key: "obj", value: { a: [1] } },
      ],
      _postman_variable_scope: "environment",
    })}\n`;
    expect(readEnvironmentFile(text)).toEqual({
      name: "Staging",
      variables: [
        { key: "base", value: "https://h", enabled: true, secret: false },
        { key: "token", value: "s3cret", enabled: true, secret: true, hasValue: true, secretEdit: "set" },
        { key: "off", value: "5", enabled: false, secret: false },
        { key: "str", value: "", enabled: true, secret: false },
        { key: "obj", value: '{"a":[1]}', enabled: true, secret: false },
      ],
    });
  });

  test("100 variables are accepted, 101 refused", () => {
    const values = (count: number) => Array.from({ length: count }, (_, i) => ({ key: `v${i}`, value: "" }));
    expect(readEnvironmentFile(environment(values(100))).variables).toHaveLength(100);
    expect(failure(environment(values(101)))).toBe("An environment can have at most 100 variables.");
  });

  test.each([
    ["", "This file is not a Postman environment."],
    ["   \uFEFF", "This file is not a Postman environment."],
    ["{", "This file is not a Postman environment."],
    ["null", "This file is not a Postman environment."],
    ["[]", "This file is not a Postman environment."],
    ['"text"', "This file is not a Postman environment."],
    ["12", "This file is not a Postman environment."],
    [
      JSON.stringify({ info: { name: "c" }, item: [], name: "c", values: [] }),
      "This file is not a Postman environment.",
    ],
    [environment([], { openapi: "3.0.3" }), "This file is not a Postman environment."],
    [environment([], { swagger: "2.0" }), "This file is not a Postman environment."],
    [JSON.stringify({ name: "  ", values: [] }), "This file is not a Postman environment."],
    [JSON.stringify({ name: 5, values: [] }), "This file is not a Postman environment."],
    [JSON.stringify({ name: "x", values: {} }), "This file is not a Postman environment."],
    [environment([1]), "This file is not a Postman environment."],
    [environment([{ key: 1, value: "x" }]), "This file is not a Postman environment."],
    [environment([{ key: "  ", value: "x" }]), "This file is not a Postman environment."],
    [environment([{ key: "__ZEM_auth", value: "x" }]), "This file is not a Postman environment."],
    [environment([{ key: "9lives", value: "x" }]), "This file is not a Postman environment."],
    [environment([{ key: "token" }, { key: " token " }]), "Variable keys must be unique."],
    [`"${"a".repeat(10_485_759)}"`, "Import is larger than 10 MB."],
  ])("%#: refused with %j", (text, message) => {
    expect(failure(text)).toBe(message);
  });

  test("the first failure in order is reported", () => {
    expect(failure(environment([{ key: "a" }, { key: "a" }, 7]))).toBe("Variable keys must be unique.");
    expect(failure(environment([7, { key: "a" }, { key: "a" }]))).toBe("This file is not a Postman environment.");
  });
});
