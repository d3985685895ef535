// The response assertions of pm.response.to and pm.expect(response), added to
// chai once: status and its classes, headers, body, JSON body and schema.
import type { Assertion, Chai } from "./chai";
import { ResponseView, scriptReasonPhrase } from "./response";

interface SchemaChecker {
  validate(schema: unknown, data: unknown): boolean;
  errorsText(errors?: unknown): string;
  errors?: unknown;
}

export interface AssertionLibraries {
  ajv(): new (options: Record<string, unknown>) => SchemaChecker;
  lodashGet(value: unknown, path: string): { found: boolean; value: unknown };
  deepEqual(a: unknown, b: unknown): boolean;
}

function shown(value: unknown): string {
  try {
    return typeof value === "string" ? `'${value}'` : (JSON.stringify(value) ?? String(value));
  } catch {
    return String(value);
  }
}

function responseOf(assertion: Assertion): ResponseView {
  const value = assertion._obj;
  if (value instanceof ResponseView) return value;
  throw new TypeError("This assertion needs a response, such as pm.response.");
}

function statusLine(response: ResponseView): string {
  return response.status ? `${response.code} ${response.status}` : String(response.code);
}

const CLASSES: [string, string, (code: number) => boolean][] = [
  ["info", "1XX", (code) => code >= 100 && code < 200],
  ["success", "2XX", (code) => code >= 200 && code < 300],
  ["redirection", "3XX", (code) => code >= 300 && code < 400],
  ["clientError", "4XX", (code) => code >= 400 && code < 500],
  ["serverError", "5XX", (code) => code >= 500 && code < 600],
  ["error", "4XX or 5XX", (code) => code >= 400 && code < 600],
];

const EXACT: [string, number][] = [
  ["accepted", 202],
  ["badRequest", 400],
  ["unauthorized", 401],
  ["forbidden", 403],
  ["notFound", 404],
  ["rateLimited", 429],
];

export function installResponseAssertions(chai: Chai, libraries: AssertionLibraries): void {
  chai.use(({ Assertion }) => {
    Assertion.overwriteProperty(
      "ok",
      (original) =>
        function (this: Assertion) {
          if (!(this._obj instanceof ResponseView)) return original.call(this);
          const response = this._obj;
          this.assert(
            response.code === 200,
            `expected response to be ok (200) but got ${statusLine(response)}`,
            "expected response not to be ok (200)",
          );
        },
    );
    for (const [name, label, test] of CLASSES) {
      Assertion.addProperty(name, function (this: Assertion) {
        const response = responseOf(this);
        this.assert(
          test(response.code),
          `expected response code to be ${label} but got ${statusLine(response)}`,
          `expected response code not to be ${label} but got ${statusLine(response)}`,
        );
      });
    }
    for (const [name, code] of EXACT) {
      Assertion.addProperty(name, function (this: Assertion) {
        const response = responseOf(this);
        this.assert(
          response.code === code,
          `expected response to be ${code} ${scriptReasonPhrase(code)} but got ${statusLine(response)}`,
          `expected response not to be ${code} ${scriptReasonPhrase(code)}`,
        );
      });
    }
    Assertion.addProperty("withBody", function (this: Assertion) {
      const response = responseOf(this);
      this.assert(response.text() !== "", "expected response to have a body", "expected response to have no body");
    });
    Assertion.addProperty("json", function (this: Assertion) {
      const response = responseOf(this);
      let problem = "";
      try {
        response.json();
      } catch (error) {
        problem = error instanceof Error ? error.message : String(error);
      }
      this.assert(
        problem === "",
        `expected response body to be valid JSON but got error: ${problem}`,
        "expected response body not to be valid JSON",
      );
    });

    Assertion.addMethod("status", function (this: Assertion, expected: unknown) {
      const response = responseOf(this);
      if (typeof expected === "string") {
        this.assert(
          response.status === expected,
          `expected response to have status reason ${shown(expected)} but got ${shown(response.status)}`,
          `expected response not to have status reason ${shown(expected)}`,
        );
        return;
      }
      this.assert(
        response.code === Number(expected),
        `expected response to have status code ${shown(expected)} but got ${response.code}`,
        `expected response not to have status code ${shown(expected)}`,
      );
    });

    Assertion.addMethod("header", function (this: Assertion, name: unknown, value?: unknown) {
      const response = responseOf(this);
      const key = String(name);
      const present = response.headers.has(key);
      if (value === undefined || !present) {
        this.assert(
          present,
          `expected response to have header ${shown(key)}`,
          `expected response not to have header ${shown(key)}`,
        );
        return;
      }
      const actual = response.headers.get(key);
      this.assert(
        actual === String(value),
        `expected response header ${shown(key)} to be ${shown(String(value))} but got ${shown(actual)}`,
        `expected response header ${shown(key)} not to be ${shown(String(value))}`,
      );
    });

    Assertion.addMethod("body", function (this: Assertion, expected?: unknown) {
      const response = responseOf(this);
      const text = response.text();
      if (expected === undefined) {
        this.assert(text !== "", "expected response to have a body", "expected response to have no body");
      } else if (expected instanceof RegExp) {
        this.assert(
          expected.test(text),
          `expected response body to match ${expected}`,
          `expected response body not to match ${expected}`,
        );
      } else if (typeof expected === "string") {
        this.assert(
          text === expected,
          `expected response body to equal ${shown(expected)} but got ${shown(text)}`,
          `expected response body not to equal ${shown(expected)}`,
        );
      } else {
        let body: unknown;
        try {
          body = response.json();
        } catch {
          body = text;
        }
        this.assert(
          libraries.deepEqual(body, expected),
          `expected response body to equal ${shown(expected)} but got ${shown(body)}`,
          `expected response body not to equal ${shown(expected)}`,
        );
      }
    });

    Assertion.addMethod("jsonBody", function (this: Assertion, ...given: unknown[]) {
      const [path, value] = given;
      const response = responseOf(this);
      let body: unknown;
      try {
        body = response.json();
      } catch (error) {
        const problem = error instanceof Error ? error.message : String(error);
        this.assert(false, `expected response body to be valid JSON but got error: ${problem}`, "");
        return;
      }
      if (path === undefined) {
        this.assert(true, "", "expected response body not to be valid JSON");
        return;
      }
      if (typeof path !== "string") {
        this.assert(
          libraries.deepEqual(body, path),
          `expected response body to equal ${shown(path)} but got ${shown(body)}`,
          `expected response body not to equal ${shown(path)}`,
        );
        return;
      }
      const hit = libraries.lodashGet(body, path);
      if (given.length < 2) {
        this.assert(
          hit.found,
          `expected response body to have property ${shown(path)}`,
          `expected response body not to have property ${shown(path)}`,
        );
        return;
      }
      this.assert(
        hit.found && libraries.deepEqual(hit.value, value),
        `expected response body property ${shown(path)} to equal ${shown(value)} but got ${shown(hit.value)}`,
        `expected response body property ${shown(path)} not to equal ${shown(value)}`,
      );
    });

    Assertion.addMethod("jsonSchema", function (this: Assertion, schema: unknown, options?: unknown) {
      const response = responseOf(this);
      const Ajv = libraries.ajv();
      const checker = new Ajv({ allErrors: true, strict: false, logger: false, ...(options as object) });
      let body: unknown;
      try {
        body = response.json();
      } catch {
        body = response.text();
      }
      const valid = checker.validate(schema, body);
      this.assert(
        valid,
        `expected response body to match the schema, but: ${checker.errorsText(checker.errors)}`,
        "expected response body not to match the schema",
      );
    });
  });
}
