import { describe, expect, test } from "vitest";
import type { Collection, CollectionFolder, SavedRequest } from "../../../src/model/documents";
import { indexTree, rowIndent, treeRows } from "../../../src/views/sidebar/treeRows";
import { collection, folder, request } from "../../workbench/fixtures";

function rows(
  collections: Collection[],
  folders: CollectionFolder[] = [],
  requests: SavedRequest[] = [],
  collapsed: string[] = [],
) {
  return treeRows(indexTree("guest", collections, folders, requests), collapsed).map(
    (row) => `${"  ".repeat(row.depth)}${row.kind[0]}:${row.name}`,
  );
}

describe("collection order", () => {
  test.each([
    ["a missing key sorts before 'a'", [collection("B", { sortKey: "a" }), collection("A")], ["c:A", "c:B"]],
    [
      "equal keys sort by name",
      [collection("zeta", { sortKey: "k" }), collection("alpha", { sortKey: "k" })],
      ["c:alpha", "c:zeta"],
    ],
    ["names compare by locale, not code", [collection("b"), collection("Á"), collection("a")], ["c:a", "c:Á", "c:b"]],
    ["other workspaces are left out", [collection("mine"), collection("theirs", { workspaceId: "w2" })], ["c:mine"]],
  ])("%s", (_, collections, expected) => {
    expect(rows(collections)).toEqual(expected);
  });
});

describe("contents of a level", () => {
  test("folders come before requests at equal keys, keys order the rest", () => {
    const folders = [folder("F", { sortKey: "b" }), folder("G", { sortKey: "a" })];
    const requests = [request("R", { sortKey: "b" }), request("S", { sortKey: "0" })];
    expect(rows([collection("col_1")], folders, requests)).toEqual(["c:col_1", "  r:S", "  f:G", "  f:F", "  r:R"]);
  });

  test("nested folders go one level deeper, with their requests", () => {
    const folders = [folder("top"), folder("inner", { parentId: "top" })];
    const requests = [request("deep", { folderId: "inner" }), request("side", { folderId: "top", sortKey: "z" })];
    expect(rows([collection("col_1")], folders, requests)).toEqual([
      "c:col_1",
      "  f:top",
      "    f:inner",
      "      r:deep",
      "    r:side",
    ]);
  });

  test("a request row carries its method and the deprecated flag", () => {
    const [, row] = treeRows(
      indexTree("guest", [collection("col_1")], [], [request("old", { method: "PATCH", deprecated: true })]),
      [],
    );
    expect(row).toMatchObject({ kind: "request", id: "old", method: "PATCH", deprecated: true, depth: 1 });
  });

  test("a folder that names itself as parent does not loop", () => {
    const folders = [folder("loop", { parentId: "loop" }), folder("loop")];
    expect(rows([collection("col_1")], folders)).toEqual(["c:col_1", "  f:loop"]);
  });
});

describe("collapsing", () => {
  const folders = [folder("top"), folder("inner", { parentId: "top" })];
  const requests = [request("deep", { folderId: "inner" })];

  test.each([
    ["nothing collapsed", [], ["c:col_1", "  f:top", "    f:inner", "      r:deep"]],
    ["a collapsed collection hides every row below it", ["col_1"], ["c:col_1"]],
    ["a collapsed folder hides its contents only", ["inner"], ["c:col_1", "  f:top", "    f:inner"]],
    // Expanding the collection again (dropping "col_1") leaves "inner" collapsed, as the row above.
    ["a collapsed folder inside a collapsed collection", ["col_1", "inner"], ["c:col_1"]],
  ])("%s", (_, collapsed, expected) => {
    expect(rows([collection("col_1")], folders, requests, collapsed)).toEqual(expected);
  });

  test("the expanded flag follows the collapsed list", () => {
    const list = treeRows(indexTree("guest", [collection("col_1")], folders, requests), ["inner"]);
    expect(list.map((row) => row.expanded)).toEqual([true, true, false]);
  });
});

test.each([
  [0, 6],
  [1, 20],
  [3, 48],
])("depth %i is indented by %i px", (depth, pixels) => {
  expect(rowIndent(depth)).toBe(pixels);
});

test("5,000 requests in 300 folders build in one pass", () => {
  const folders = Array.from({ length: 300 }, (_, i) => folder(`f${i}`, { sortKey: String(i).padStart(4, "0") }));
  const requests = Array.from({ length: 5000 }, (_, i) =>
    request(`r${i}`, { folderId: `f${i % 300}`, sortKey: String(i).padStart(5, "0") }),
  );
  const list = treeRows(indexTree("guest", [collection("col_1")], folders, requests), []);
  expect(list).toHaveLength(1 + 300 + 5000);
  expect(list[1]).toMatchObject({ id: "f0" });
  expect(list[2]).toMatchObject({ id: "r0" });
});
