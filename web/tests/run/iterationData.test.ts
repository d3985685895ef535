// Data files as people write them: spreadsheets' CSV with quotes and line
// breaks in values, UTF-8, empty cells, rows short of a column, and JSON
// arrays; and the faults, each told with the line an editor shows.
import { describe, expect, test } from "vitest";
import { readIterationData } from "../../src/run/iterationData";

describe("reading a data file", () => {
  test.each([
    [
      "quoted commas and doubled quotes",
      'name,note\n"Smith, Jane","say ""hi"""\n',
      [{ name: "Smith, Jane", note: 'say "hi"' }],
    ],
    ["UTF-8 and a byte-order mark", "\uFEFFcity\nZürich\n東京\n", [{ city: "Zürich" }, { city: "東京" }]],
    ["an empty cell is an empty value", "a,b,c\n1,,3\n", [{ a: "1", b: "", c: "3" }]],
    ["a row short of a column leaves it out", "a,b,c\n1,2\n", [{ a: "1", b: "2" }]],
    ["CRLF lines, a blank line, no newline at the end", "a\r\n1\r\n\r\n2", [{ a: "1" }, { a: "2" }]],
    ["a quoted value over two lines", 'a,b\n"one\ntwo",x\n', [{ a: "one\ntwo", b: "x" }]],
    ["a JSON array of objects", '[{"a":1,"b":{"c":true}}]', [{ a: 1, b: { c: true } }]],
  ])("%s", (_intent, text, rows) => {
    expect(readIterationData(text)).toEqual({ ok: true, rows });
  });

  test.each([
    [
      "an unclosed quote, told at the line it opens",
      'a,b\n1,2\n"open,\nmore\n',
      "Line 3 of the data file is not valid CSV: a quoted value is not closed.",
    ],
    [
      "text after a closing quote",
      'a\n"x"y\n',
      "Line 2 of the data file is not valid CSV: text follows a closing quote.",
    ],
    [
      "a quote inside an unquoted value",
      'a\nx"y\n',
      "Line 2 of the data file is not valid CSV: a quote inside an unquoted value.",
    ],
    [
      "counted past a value with a line break",
      'a,b\n"1\n2",3\n4,5,6\n',
      "Line 4 of the data file has 3 values; its header names 2.",
    ],
    ["a column with no name", "a,,c\n1,2,3\n", "Line 1 of the data file names a column with no name."],
    ["a header and no rows", "a,b\n", "The data file holds no rows."],
    ["JSON that is not an array", '{"a":1}', "A JSON data file holds an array of objects, one per iteration."],
    ["an item that is not an object", "[1]", "Item 1 of the data file is not an object."],
    ["broken JSON", "[{", "The data file is not valid JSON."],
  ])("refuses %s", (_intent, text, message) => {
    expect(readIterationData(text)).toEqual({ ok: false, message });
  });
});
