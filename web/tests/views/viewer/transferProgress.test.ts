import { expect, test } from "vitest";
import { progressFigures } from "../../../src/views/viewer/TransferProgress";

const MB = 1024 * 1024;

// [what, done, total, elapsed ms, moved, rate, left, share]
test.each([
  ["a known length", 5 * MB, 20 * MB, 1000, "5.0 MB of 20.0 MB", "5.0 MB/s", "3 s left", 0.25],
  ["minutes to go", 1 * MB, 200 * MB, 1000, "1.0 MB of 200.0 MB", "1.0 MB/s", "3 min 19 s left", 0.005],
  ["no length", 3 * MB, null, 2000, "3.0 MB", "1.5 MB/s", null, null],
  ["nothing timed yet", 2 * MB, 4 * MB, 0, "2.0 MB of 4.0 MB", "0 B/s", null, 0.5],
] as const)("%s", (_what, done, total, elapsedMs, moved, rate, left, share) => {
  expect(progressFigures({ direction: "download", done, total, elapsedMs })).toEqual({ moved, rate, left, share });
});
