import { describe, expect, test } from "vitest";
import { lineAt, lineCount, lineOffsets, lineText, linedText } from "../../../src/views/viewer/lined";
import { findHits, hitCounter, lineHighlights, nextHit, previousHit } from "../../../src/views/viewer/search";

describe("lined text", () => {
  test.each([
    ["", [0]],
    ["a", [0]],
    ["a\nb", [0, 2]],
    ["a\n", [0, 2]],
    ["\n\n", [0, 1, 2]],
  ])("%j starts its lines at %j", (text, offsets) => expect([...lineOffsets(text)]).toEqual(offsets));

  test("lines run without their line feed, and a final line feed leaves an empty line", () => {
    const lined = linedText("one\ntwo\n");
    expect(lineCount(lined)).toBe(3);
    expect([0, 1, 2].map((i) => lineText(lined, i))).toEqual(["one", "two", ""]);
    expect(lineText(lined, 1, 2)).toBe("tw");
  });

  test.each([
    [0, 0],
    [3, 0],
    [4, 1],
    [7, 1],
    [8, 2],
  ])("position %d is on line %d", (position, line) => expect(lineAt(lineOffsets("one\ntwo\n"), position)).toBe(line));
});

describe("search", () => {
  const count = (text: string, query: string) => findHits(linedText(text), query).length;

  test.each([
    ["abab", "ab", 2],
    ["aaaa", "aa", 2],
    ["abAB", "AB", 2],
    ["ABAB", "ab", 2],
    ["abab", "", 0],
    ["a.c abc", ".", 1],
    ["x(y)", "(y)", 1],
  ])("%j holds %j %d times", (text, query, hits) => expect(count(text, query)).toBe(hits));

  test("counting stops at 5000", () => expect(count("x".repeat(6000), "x")).toBe(5000));

  test("hits are located as line and column", () => {
    expect(findHits(linedText("foo\nbar foo\n"), "FOO")).toEqual([
      { at: 0, line: 0, column: 0 },
      { at: 8, line: 1, column: 4 },
    ]);
  });

  test("positions stay true where lower-casing would lengthen the text", () => {
    // "İ" lower-cases to two characters; a search over a lowered copy would shift every later hit.
    expect(findHits(linedText("İİ x"), "x")).toEqual([{ at: 3, line: 0, column: 3 }]);
  });

  test.each([
    ["forward wraps to the first", nextHit(2, 3), 0],
    ["forward", nextHit(0, 3), 1],
    ["back wraps to the last", previousHit(0, 3), 2],
    ["no hits", nextHit(0, 0), 0],
  ])("%s", (_, got, expected) => expect(got).toBe(expected));

  test.each([
    ["", 0, 0, ""],
    ["x", 0, 0, "No matches"],
    ["x", 2, 12, "3 of 12"],
  ])("counter for %j", (query, current, total, text) => expect(hitCounter(query, current, total)).toBe(text));

  test("every occurrence in a line is highlighted", () => {
    expect(lineHighlights("aXa xa", "a")).toEqual([
      { start: 0, end: 1 },
      { start: 2, end: 3 },
      { start: 5, end: 6 },
    ]);
  });
});
