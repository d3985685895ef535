import { describe, expect, test } from "vitest";
import { formatSize, formatStatus, formatTime, statusTone, summaryLine } from "../../src/views/format";

describe("size", () => {
  test.each([
    [0, "0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [2 * 1048576, "2.0 MB"],
    [52428800, "50.0 MB"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
  ])("%d bytes read %s", (bytes, text) => expect(formatSize(bytes)).toBe(text));
});

describe("time, status and summary", () => {
  test.each([
    [0, "0 ms"],
    [122.5, "123 ms"],
    [123.4, "123 ms"],
    [-3, "0 ms"],
  ])("%d ms reads %s", (ms, text) => expect(formatTime(ms)).toBe(text));

  test.each([
    [200, "200"],
    [0, "Blocked"],
    [-1, "Blocked"],
  ])("status %d reads %s", (status, text) => expect(formatStatus(status)).toBe(text));

  test.each([
    [200, 123, 1536, "200 · 123 ms · 1.5 KB"],
    [404, 7, 10, "404 · 7 ms · 10 B"],
    [0, 50, 100, "Blocked"],
  ])("summary of %d", (status, time, size, text) => expect(summaryLine(status, time, size)).toBe(text));

  test.each([
    [199, "danger"],
    [200, "success"],
    [299, "success"],
    [300, "info"],
    [399, "info"],
    [400, "warning"],
    [499, "warning"],
    [500, "danger"],
    [0, "danger"],
  ])("status %d has the %s tone", (status, tone) => expect(statusTone(status)).toBe(tone));
});
