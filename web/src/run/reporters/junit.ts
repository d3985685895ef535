// The JUnit XML report CI systems read: one testsuite per request run, one
// testcase per test. A request that failed before its tests could tell is a
// testcase of its own with an error.
import type { TestResult } from "../../model/scriptJob";
import type { RunResult } from "../../workbench/runRecords";
import type { Reporter } from "./reporter";

// Characters XML 1.0 cannot carry at all, and lone surrogates, are dropped.
const NOT_XML =
  // biome-ignore lint/suspicious/noControlCharactersInRegex: these are the characters to drop
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function xmlText(text: string): string {
  return text
    .replace(NOT_XML, "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/\n/g, "&#10;")
    .replace(/\r/g, "&#13;")
    .replace(/\t/g, "&#9;");
}

function seconds(ms: number): string {
  return (ms / 1000).toFixed(3);
}

function testcase(test: TestResult, classname: string): string {
  const head = `    <testcase name="${xmlText(test.name)}" classname="${xmlText(classname)}"`;
  if (test.status === "passed") return `${head}/>\n`;
  const inner =
    test.status === "skipped" ? "<skipped/>" : `<failure type="AssertionError" message="${xmlText(test.message)}"/>`;
  return `${head}>${inner}</testcase>\n`;
}

function suite(result: RunResult, collection: string, iterations: number): string {
  const name = iterations > 1 ? `${result.path} (iteration ${result.iteration})` : result.path;
  const classname = `${collection} / ${result.path}`;
  const failures = result.tests.filter((test) => test.status === "failed").length;
  const skipped = result.tests.filter((test) => test.status === "skipped").length;
  const errors = result.error === null ? 0 : 1;
  const cases = result.tests.map((test) => testcase(test, classname));
  if (result.error !== null) {
    cases.push(
      `    <testcase name="${xmlText(`${result.method} ${result.name}`)}" classname="${xmlText(classname)}">` +
        `<error type="RequestError" message="${xmlText(result.error)}"/></testcase>\n`,
    );
  }
  return (
    `  <testsuite name="${xmlText(name)}" id="${result.sequence}" tests="${cases.length}" failures="${failures}"` +
    ` errors="${errors}" skipped="${skipped}" time="${seconds(result.timeMs)}">\n${cases.join("")}  </testsuite>\n`
  );
}

export function junitReporter(): Reporter {
  let collection = "";
  let iterations = 1;
  return (event) => {
    switch (event.type) {
      case "start":
        collection = event.collection;
        iterations = event.iterations;
        return `<?xml version="1.0" encoding="UTF-8"?>\n<testsuites name="${xmlText(collection)}">\n`;
      case "iteration":
        return "";
      case "result":
        return suite(event.result, collection, iterations);
      case "end":
        return "</testsuites>\n";
    }
  };
}
