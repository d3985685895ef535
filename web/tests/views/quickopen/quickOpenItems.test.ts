import { describe, expect, test } from "vitest";
import {
  folderItems,
  moveHighlight,
  placePaths,
  quickOpenRows,
  rankQuickOpen,
  requestItems,
} from "../../../src/views/quickopen/quickOpenItems";
import { isQuickOpenKey } from "../../../src/views/quickopen/useQuickOpenShortcut";
import { collection, folder, request } from "../../workbench/fixtures";

const collections = [collection("col_1"), collection("col_x", { workspaceId: "elsewhere" })];
const requests = [
  request("r1", { name: "List users", method: "GET" }),
  request("r2", { name: "Create user", method: "POST" }),
  request("r3", { name: "Post comment", method: "PUT" }),
  request("r4", { name: "Upload photos or stories", method: "GET" }),
  request("r5", { name: "Photos", method: "GET" }),
  request("r6", { name: "Not here", method: "POST", collectionId: "col_x" }),
];
const items = requestItems("guest", collections, requests);

function names(query: string): string[] {
  return rankQuickOpen(items, query).requests.map((item) => (item.kind === "request" ? item.request.name : ""));
}

describe("quick open items", () => {
  test("requests of other workspaces are not offered, the rest keep state order", () => {
    expect(names("")).toEqual(["List users", "Create user", "Post comment", "Upload photos or stories", "Photos"]);
  });

  test("typing post finds POST requests by method and names with the letters", () => {
    const found = names("post");
    expect(found).toContain("Create user");
    expect(found).toContain("Post comment");
    expect(found).not.toContain("List users");
  });

  test("a request's name ranks above names that only contain its letters scattered", () => {
    expect(names("photos")[0]).toBe("Photos");
  });

  test.each([
    ["", 3],
    ["new", 1],
    ["zzzz", 0],
  ])("actions for %j: %i", (query, count) => {
    expect(rankQuickOpen(items, query).actions).toHaveLength(count);
  });

  test("a workspace without requests still offers every action", () => {
    const groups = rankQuickOpen(requestItems("guest", [], []), "");
    expect(groups.requests).toEqual([]);
    expect(groups.actions.map((item) => item.text)).toEqual([
      "New request",
      "Import (Postman, OpenAPI, Insomnia, HAR, cURL)",
      "Run collection…",
    ]);
  });

  test("every match of a large workspace is listed, best first", () => {
    const many = requestItems(
      "guest",
      collections,
      Array.from({ length: 5000 }, (_, i) => request(`q${i}`, { name: `Request ${i}` })),
    );
    expect(rankQuickOpen(many, "request").requests).toHaveLength(5000);
    expect(rankQuickOpen(many, "request 4999").requests[0]).toMatchObject({ value: "request:q4999" });
  });
});

describe("the rows of the list and the highlight", () => {
  const rows = quickOpenRows(rankQuickOpen(items, ""));
  const texts = rows.map((row) => (row.kind === "heading" ? `# ${row.text}` : row.item.text));

  test("each group stands under its heading; an empty group is hidden", () => {
    expect(texts.slice(0, 5)).toEqual([
      "# Actions",
      "New request",
      "Import (Postman, OpenAPI, Insomnia, HAR, cURL)",
      "Run collection…",
      "# Requests",
    ]);
    expect(texts).toHaveLength(10);
    const onlyRequests = quickOpenRows(rankQuickOpen(items, "photos"));
    expect(onlyRequests[0]).toEqual({ kind: "heading", text: "Requests" });
    expect(quickOpenRows(rankQuickOpen(items, "zzzz"))).toEqual([]);
  });

  test.each<[string, number, number | "first" | "last", number]>([
    ["down from the first item", 1, 1, 2],
    ["down skips a heading", 3, 1, 5],
    ["up skips a heading", 5, -1, 3],
    ["down from the last wraps to the first", 9, 1, 1],
    ["up from the first wraps to the last", 1, -1, 9],
    ["a page down stops at the last item", 1, 10, 9],
    ["a page up stops at the first item", 6, -10, 1],
    ["a page moves by items, not rows", 1, 3, 5],
    ["first", 6, "first", 1],
    ["last", 1, "last", 9],
    ["from no highlight, down is the first", -1, 1, 1],
    ["from no highlight, up is the last", -1, -1, 9],
  ])("%s", (_name, from, step, expected) => {
    expect(moveHighlight(rows, from, step)).toBe(expected);
  });

  test("no items, no highlight", () => {
    expect(moveHighlight([], 0, 1)).toBe(-1);
  });
});

test.each([
  [{ key: "k", ctrlKey: true }, true],
  [{ key: "K", metaKey: true }, true],
  [{ key: "k" }, false],
  [{ key: "k", ctrlKey: true, shiftKey: true }, false],
  [{ key: "j", ctrlKey: true }, false],
])("%j toggles quick open: %s", (event, toggles) => {
  expect(isQuickOpenKey({ metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, ...event })).toBe(toggles);
});

describe("folders and paths", () => {
  const shops = [collection("col_1", { name: "Shop" }), collection("col_x", { name: "Else", workspaceId: "other" })];
  const folders = [
    folder("f_a", { name: "Orders" }),
    folder("f_b", { name: "Carts", parentId: "f_a" }),
    folder("f_x", { name: "Hidden", collectionId: "col_x" }),
  ];

  test("each result shows the collection and folders it is in; other workspaces' folders are left out", () => {
    const found = folderItems("guest", shops, folders).map(
      (item) => item.kind === "folder" && [item.folder.name, item.path],
    );
    expect(found).toEqual([
      ["Orders", "Shop"],
      ["Carts", "Shop / Orders"],
    ]);
    const inShop = requestItems("guest", shops, [request("r1", { folderId: "f_b" }), request("r2")], folders);
    expect(inShop.map((item) => item.kind === "request" && item.path)).toEqual(["Shop / Orders / Carts", "Shop"]);
  });

  test("a folder is found by its name under its own heading", () => {
    const rows = quickOpenRows(rankQuickOpen([], "carts", folderItems("guest", shops, folders)));
    expect(rows.map((row) => (row.kind === "heading" ? `# ${row.text}` : row.item.text))).toEqual([
      "# Folders",
      "Carts",
    ]);
  });

  test("a parent cycle in a damaged catalog still gives every folder a path", () => {
    const cycle = [folder("f1", { name: "One", parentId: "f2" }), folder("f2", { name: "Two", parentId: "f1" })];
    expect(placePaths(shops, cycle).get("f1")).toMatch(/One$/);
  });
});
