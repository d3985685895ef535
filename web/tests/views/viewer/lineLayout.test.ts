import { describe, expect, test } from "vitest";
import { linedText } from "../../../src/views/viewer/lined";
import { layoutLines, longestLine, rowOf, rowPiece } from "../../../src/views/viewer/lineLayout";
import { pieceHighlights } from "../../../src/views/viewer/search";
import { waterfallBars } from "../../../src/views/viewer/Timing";

describe("wrapped lines", () => {
  const lined = linedText(`${"a".repeat(25)}\n\nbb\n${"c".repeat(10)}`);

  test("a line takes ceil(length / columns) rows, an empty one a row of its own", () => {
    const layout = layoutLines(lined, 10, longestLine(lined));
    expect(layout.rowCount).toBe(3 + 1 + 1 + 1);
    expect([0, 1, 2, 3, 4, 5].map((row) => rowPiece(lined, layout, row, Infinity))).toEqual([
      { line: 0, from: 0, to: 10, first: true },
      { line: 0, from: 10, to: 20, first: false },
      { line: 0, from: 20, to: 25, first: false },
      { line: 1, from: 0, to: 0, first: true },
      { line: 2, from: 0, to: 2, first: true },
      { line: 3, from: 0, to: 10, first: true },
    ]);
  });

  test("a hit at the end of a long line is found on its row, wrapped or not", () => {
    const long = linedText(`${"x".repeat(9_999_990)}needle`);
    const layout = layoutLines(long, 120, longestLine(long));
    expect(rowOf(layout, 0, 9_999_990)).toBe(Math.floor(9_999_990 / 120));
    expect(rowOf(layoutLines(long, 0, longestLine(long)), 0, 9_999_990)).toBe(0);
    expect(longestLine(long)).toBe(9_999_996);
  });

  test("a hit cut by a row's edge is highlighted in both rows", () => {
    const line = "0123456789abcdef";
    expect(pieceHighlights(line, 0, 10, "89ab")).toEqual([{ start: 8, end: 10 }]);
    expect(pieceHighlights(line, 10, 16, "89ab")).toEqual([{ start: 0, end: 2 }]);
    expect(pieceHighlights(line, 0, 16, "")).toEqual([]);
  });
});

describe("the timing waterfall", () => {
  test("each phase starts where the one before ended", () => {
    const bars = waterfallBars(10, [
      { name: "DNS", ms: 1 },
      { name: "Connect", ms: 4 },
      { name: "Download", ms: 5 },
    ]);
    expect(bars.map((bar) => [bar.start, bar.width])).toEqual([
      [0, 0.1],
      [0.1, 0.4],
      [0.5, 0.5],
    ]);
  });
});
