import { describe, expect, test } from "vitest";
import {
  contentOffsetFor,
  MAX_SCROLL_HEIGHT,
  middleOffsetFor,
  rowWindow,
  scrollTopForOffset,
  scrollTopToCentre,
  scrollTopToReveal,
  UNMEASURED_HEIGHT,
} from "../../../src/views/rows/rowWindow";

describe("the window of drawn rows", () => {
  // 20 px rows in a 200 px view: 10 visible rows, 22 drawn.
  test.each([
    ["at the top", 1000, 0, { start: 0, end: 22, startTop: 0 }],
    ["inside the first six rows", 1000, 100, { start: 0, end: 22, startTop: 0 }],
    ["further down, six rows above the first visible", 1000, 400, { start: 14, end: 36, startTop: 280 }],
    ["between rows", 1000, 410, { start: 14, end: 36, startTop: 280 }],
    ["near the end, not past the last row", 30, 400, { start: 14, end: 30, startTop: 280 }],
    ["an empty list", 0, 0, { start: 0, end: 0, startTop: 0 }],
  ])("%s", (_, count, scrollTop, expected) => {
    expect(rowWindow(scrollTop, { count, rowHeight: 20, viewHeight: 200 })).toMatchObject(expected);
  });

  test("a scroll position past the end of a list that got shorter still draws its last rows", () => {
    expect(rowWindow(50_000, { count: 30, rowHeight: 20, viewHeight: 200 })).toMatchObject({ start: 14, end: 30 });
  });

  test("a view that is not a whole number of rows rounds the visible part up", () => {
    expect(rowWindow(0, { count: 100, rowHeight: 26, viewHeight: 100 })).toMatchObject({ start: 0, end: 16 });
  });

  test("the list is as tall as its rows", () => {
    expect(rowWindow(0, { count: 1234, rowHeight: 20, viewHeight: UNMEASURED_HEIGHT }).scrollHeight).toBe(24680);
  });
});

describe("scrolling a row to the middle", () => {
  test.each([
    [0, 20, 200, 0],
    [3, 20, 200, 0],
    [100, 20, 200, 1910],
    [100, 20, 21, 1999.5],
  ])("row %d (row %d px, view %d px) puts the top at %d", (row, rowHeight, viewHeight, top) => {
    expect(middleOffsetFor(row, rowHeight, viewHeight)).toBe(top);
    expect(scrollTopToCentre(row, { count: 10_000, rowHeight, viewHeight })).toBe(top);
  });
});

describe("revealing a row", () => {
  const geometry = { count: 100, rowHeight: 20, viewHeight: 100 };
  test.each([
    ["a row in view stays put", 5, 60, 60],
    ["a row above the view comes to its top", 2, 60, 40],
    ["a row below the view comes to its bottom", 9, 60, 100],
    ["a row cut at the bottom is shown whole", 7, 65, 65],
    ["a row cut at the top is shown whole", 3, 65, 60],
  ])("%s", (_name, row, scrollTop, expected) => {
    expect(scrollTopToReveal(row, scrollTop, geometry)).toBe(expected);
  });

  test("a far row of a compressed list is drawn after revealing it", () => {
    const tall = { count: 5_000_000, rowHeight: 20, viewHeight: 400 };
    const drawn = rowWindow(scrollTopToReveal(4_999_999, 0, tall), tall);
    expect(drawn.end).toBe(5_000_000);
  });
});

describe("lists taller than a browser can scroll", () => {
  const geometry = { count: 5_000_000, rowHeight: 20, viewHeight: 400 };

  test("the scroll range is capped and its ends reach the first and the last row", () => {
    expect(rowWindow(0, geometry)).toMatchObject({ start: 0, scrollHeight: MAX_SCROLL_HEIGHT });
    const bottom = rowWindow(MAX_SCROLL_HEIGHT - 400, geometry);
    expect(bottom.end).toBe(5_000_000);
    // The last row's bottom edge meets the end of the scroll range.
    expect(bottom.startTop + (bottom.end - bottom.start) * 20).toBeCloseTo(MAX_SCROLL_HEIGHT, 6);
  });

  test("scroll positions and content offsets map onto each other", () => {
    const offset = 50_000_000;
    const top = scrollTopForOffset(offset, geometry);
    expect(top).toBeLessThan(MAX_SCROLL_HEIGHT);
    expect(contentOffsetFor(top, geometry)).toBeCloseTo(offset, 3);
  });

  test("centring a far row draws it", () => {
    const top = scrollTopToCentre(4_000_000, geometry);
    const drawn = rowWindow(top, geometry);
    expect(drawn.start).toBeLessThanOrEqual(4_000_000);
    expect(drawn.end).toBeGreaterThan(4_000_000);
  });
});
