import { describe, expect, test } from "vitest";
import type { RequestBody } from "../../../src/model/documents";
import { bodyCount, rowCount } from "../../../src/views/editor/counts";
import { positionAtX, textX } from "../../../src/views/editor/urlMeasure";

describe("pointer position in the URL field", () => {
  // A monospace font 8 px per character.
  const measure = (text: string) => text.length * 8;

  test.each([
    [-3, 0],
    [0, 0],
    [7.9, 0],
    [8, 1],
    [20, 2],
    [1000, 10],
  ])("at x=%d the position is %d", (x, position) => expect(positionAtX("0123456789", x, measure)).toBe(position));

  test("padding and sideways scroll shift the measured point", () => {
    expect(textX({ pointerX: 30, paddingLeft: 10, scrollLeft: 100 })).toBe(120);
  });

  test("works with uneven widths", () => {
    const widths: Record<string, number> = { i: 2, m: 12 };
    const uneven = (text: string) => [...text].reduce((sum, c) => sum + (widths[c] ?? 6), 0);
    expect(positionAtX("iimm", 15, uneven)).toBe(2);
    expect(positionAtX("iimm", 16, uneven)).toBe(3);
  });
});

describe("tab counts", () => {
  test("counts enabled rows with a key", () => {
    expect(
      rowCount([
        { key: "X-A", value: "1", enabled: true },
        { key: "X-B", value: "2", enabled: false },
        { key: "  ", value: "3", enabled: true },
      ]),
    ).toBe(1);
  });

  test.each<[string, RequestBody, number]>([
    ["none", { mode: "none", content: "x" }, 0],
    ["json with text", { mode: "json", content: '{"a":1}' }, 1],
    ["blank json", { mode: "json", content: "  \n" }, 0],
    ["raw", { mode: "raw", content: "x" }, 1],
    ["form with a keyed row", { mode: "form", content: "a=1", rows: [{ key: "a", value: "1", enabled: true }] }, 1],
    [
      "form whose rows are all off",
      { mode: "urlencoded", content: "", rows: [{ key: "a", value: "1", enabled: false }] },
      0,
    ],
    ["form with only blank keys", { mode: "form", content: "=1", rows: [{ key: "", value: "1", enabled: true }] }, 0],
    ["form read from its text", { mode: "urlencoded", content: "a=1" }, 1],
  ])("body %s counts %d", (_, body, count) => expect(bodyCount(body)).toBe(count));
});
