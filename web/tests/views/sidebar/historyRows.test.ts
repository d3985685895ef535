import { describe, expect, test } from "vitest";
import type { HistoryEntry } from "../../../src/model/documents";
import {
  dayLabel,
  historyRows,
  matchesWords,
  ownHistory,
  queryWords,
  splitUrl,
  historyTone,
} from "../../../src/views/sidebar/historyRows";

function entry(id: string, fields: Partial<HistoryEntry> = {}, method = "GET", url = "https://h/x"): HistoryEntry {
  return {
    id,
    userId: "",
    workspaceId: "guest",
    status: 200,
    timeMs: 12,
    sizeBytes: 40,
    snapshot: { method, url, params: [], headers: [], body: { mode: "none", content: "" }, auth: { type: "none" } },
    at: "2025-06-15T10:00:00.000Z",
    ...fields,
  };
}

/** Local wall-clock times, so the labels hold in every time zone. */
function local(year: number, month: number, day: number, hour = 12, minute = 0): Date {
  return new Date(year, month - 1, day, hour, minute);
}

describe("search by words", () => {
  test.each([
    ["get 404", 404, true],
    ["get 404", 200, false],
    ["  GET   h/x ", 200, true],
    ["post", 200, false],
    ["", 500, true],
  ])("%j against status %i: %s", (query, status, shown) => {
    expect(matchesWords(entry("e", { status }), queryWords(query))).toBe(shown);
  });

  test("only the current workspace and user are listed, in state order", () => {
    const list = [entry("a"), entry("b", { workspaceId: "other" }), entry("c", { userId: "u1" }), entry("d")];
    expect(ownHistory(list, "guest", "").map((item) => item.id)).toEqual(["a", "d"]);
  });
});

describe("day labels", () => {
  const now = local(2025, 6, 15, 0, 1);
  test.each([
    ["a missing time", undefined, "Earlier"],
    ["an unparsable time", "yesterday-ish", "Earlier"],
    ["earlier today", local(2025, 6, 15, 0, 0).toISOString(), "Today"],
    ["a time in the future", local(2025, 6, 18).toISOString(), "Today"],
    ["23:59 yesterday, a minute ago", local(2025, 6, 14, 23, 59).toISOString(), "Yesterday"],
    ["two days ago", local(2025, 6, 13).toISOString(), "13 Jun"],
    ["this year", local(2025, 3, 3).toISOString(), "3 Mar"],
    ["another year", local(2024, 3, 3).toISOString(), "3 Mar 2024"],
    ["across a change of year", local(2024, 12, 31).toISOString(), "31 Dec 2024"],
  ])("%s", (_, at, label) => {
    expect(dayLabel(at, now)).toBe(label);
  });

  test("a heading goes before each entry whose day differs from the one before", () => {
    const at = (d: Date) => ({ at: d.toISOString() });
    const list = [
      entry("a", at(local(2025, 6, 15, 9))),
      entry("b", at(local(2025, 6, 15, 8))),
      entry("c", at(local(2025, 6, 14))),
      entry("d", { at: "" }),
    ];
    const rows = historyRows(list, local(2025, 6, 15, 18)).map((row) =>
      row.kind === "day" ? `# ${row.label}` : row.entry.id,
    );
    expect(rows).toEqual(["# Today", "a", "b", "# Yesterday", "c", "# Earlier", "d"]);
  });
});

describe("host and path", () => {
  test.each([
    ["https://h.test/", "h.test", ""],
    ["https://h.test/a?b=1", "/a?b=1", "h.test"],
    ["localhost:8080", "localhost:8080", ""],
    ["  http://api.test:8080?q=1 ", "?q=1", "api.test:8080"],
    ["git+ssh://repo/x", "/x", "repo"],
    ["/only/path", "/only/path", ""],
    ["https:///", "https:///", ""],
    ["{{base}}/users", "/users", "{{base}}"],
  ])("%j gives %j and host %j", (url, main, host) => {
    expect(splitUrl(url)).toEqual({ main, host });
  });
});

test.each([
  [200, "success"],
  [299, "success"],
  [301, "muted"],
  [404, "warning"],
  [500, "danger"],
  [0, "danger"],
  [101, "danger"],
])("status %i is shown as %s", (status, tone) => {
  expect(historyTone(status)).toBe(tone);
});
