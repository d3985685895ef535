import { describe, expect, test } from "vitest";
import { copyCollection, copyFolder, copyRequest, folderAndDescendants } from "../../src/workbench/copies";
import { indexTree, treeRows } from "../../src/views/sidebar/treeRows";
import { collection, countingUuids, folder, request, variable } from "./fixtures";

describe("copyRequest", () => {
  test("the sample request is copied between it and its next sibling", () => {
    const requests = [
      request("seed_get", { name: "List users", sortKey: "a" }),
      request("seed_post", { sortKey: "b" }),
    ];
    const copy = copyRequest({ folders: [], requests }, "seed_get");
    expect(copy).toMatchObject({ name: "List users copy", sortKey: "a0", collectionId: "col_1", folderId: null });
    expect(copy?.id).toMatch(/^req_[0-9a-f]{14}$/);
  });

  test("only requests of the same folder are siblings, and nothing is shared with the source", () => {
    const source = request("r1", {
      sortKey: "a",
      folderId: "f1",
      headers: [{ key: "A", value: "1", enabled: true }],
      auth: { type: "bearer", token: "t", hasValue: true, secretEdit: "keep" },
    });
    const copy = copyRequest(
      { folders: [], requests: [source, request("r2", { sortKey: "b", folderId: null })] },
      "r1",
    );
    expect(copy?.sortKey).toBe("a0");
    expect(copy?.headers).toEqual(source.headers);
    expect(copy?.headers[0]).not.toBe(source.headers[0]);
    expect(copy?.auth).not.toBe(source.auth);
  });

  test("a missing request gives nothing", () => {
    expect(copyRequest({ folders: [], requests: [] }, "r1")).toBeNull();
  });
});

describe("a copy lands right after its source in the tree", () => {
  // Each item is "r:key" (a request) or "f:key" (a folder) at the top of one
  // collection; the copied item is named by its key.
  const DRAFT = "n1767312000000";
  test.each<[string, string[], string]>([
    ["the sample's keys", ["r:a", "r:b", "r:c"], "a"],
    ["an import's keys, a folder next", ["r:000000", "f:000001", "r:000002"], "000000"],
    ["an import's keys, a request next", ["r:000000", "r:000001", "f:000002"], "000001"],
    ["an import's key before a new draft's", ["r:000000", "r:000001", `r:${DRAFT}`], "000001"],
    ["an import's key before a history draft's", ["r:000001", "r:z"], "000001"],
    ["a folder between requests", ["r:000000", "f:000001", "r:000002"], "000001"],
    ["a folder before a new draft", ["f:000003", `r:${DRAFT}`], "000003"],
    ["new drafts' keys", [`r:${DRAFT}`, "r:n1767312000001"], DRAFT],
    ["an earlier copy's upper-case key", ["r:000001", "r:O", `r:${DRAFT}`], "O"],
    ["the source's earlier copy next", ["r:000000", "r:0000000", "r:000001"], "000000"],
    ["a key at the length limit", [`r:${"a".repeat(63)}b`, "r:b"], `${"a".repeat(63)}b`],
  ])("%s", (_name, items, source) => {
    const folders = items.filter((i) => i.startsWith("f:")).map((i) => folder(i, { sortKey: i.slice(2) }));
    const requests = items.filter((i) => i.startsWith("r:")).map((i) => request(i, { sortKey: i.slice(2) }));
    const kind = items.find((i) => i.slice(2) === source)?.[0];
    const id = `${kind}:${source}`;
    const tree = { collections: [collection("col_1")], folders, requests };
    const copy =
      kind === "f"
        ? copyFolder(tree, id, countingUuids())
        : { folders: [], requests: [copyRequest(tree, id, countingUuids())] };
    const shown = treeRows(
      indexTree(
        "guest",
        tree.collections,
        [...folders, ...(copy?.folders ?? [])],
        [...requests, ...(copy?.requests ?? []).flatMap((r) => (r ? [r] : []))],
      ),
      [],
    ).map((row) => row.name);
    expect(shown[shown.indexOf(id) + 1]).toBe(`${id} copy`);
  });
});

describe("copyFolder", () => {
  const tree = {
    collections: [collection("col_1")],
    folders: [
      folder("top", { sortKey: "a" }),
      folder("sub", { parentId: "top", sortKey: "k" }),
      folder("other", { sortKey: "b" }),
    ],
    requests: [
      request("r1", { folderId: "sub", name: "one" }),
      request("r2", { folderId: "sub", name: "two" }),
      request("r3", { folderId: "other" }),
    ],
  };

  test("a folder with a sub-folder of two requests gives two folders and two requests, all new", () => {
    const copy = copyFolder(tree, "top", countingUuids());
    expect(copy?.folders.map((f) => f.name)).toEqual(["top copy", "sub"]);
    expect(copy?.requests.map((r) => r.name)).toEqual(["one", "two"]);
    const [top, sub] = copy?.folders ?? [];
    expect(top).toMatchObject({ parentId: null, sortKey: "a0" });
    expect(sub).toMatchObject({ parentId: top?.id, sortKey: "k" });
    expect(copy?.requests.every((r) => r.folderId === sub?.id)).toBe(true);
    const ids = [...(copy?.folders ?? []), ...(copy?.requests ?? [])].map((d) => d.id);
    expect(new Set(ids).size).toBe(4);
    for (const id of ids) expect(["top", "sub", "r1", "r2"]).not.toContain(id);
  });
});

describe("copyCollection", () => {
  const tree = {
    collections: [collection("col_1", { name: "Shop" }), collection("col_2", { sortKey: "a" })],
    folders: [
      folder("child", { parentId: "parent" }),
      folder("parent"),
      folder("orphan", { parentId: "gone" }),
      folder("elsewhere", { collectionId: "col_2" }),
    ],
    requests: [
      request("top"),
      request("inChild", { folderId: "child", seeded: true }),
      request("inOrphan", { folderId: "orphan" }),
      request("foreign", { collectionId: "col_2" }),
    ],
  };

  test("parents are copied first, orphans are left out, requests follow their folders' copies", () => {
    const copy = copyCollection(tree, "col_1", countingUuids());
    const [col] = copy?.collections ?? [];
    expect(col).toMatchObject({ name: "Shop copy", sortKey: "a00" });
    expect(copy?.folders.map((f) => f.name)).toEqual(["parent", "child"]);
    const [parent, child] = copy?.folders ?? [];
    expect(parent?.parentId).toBeNull();
    expect(child?.parentId).toBe(parent?.id);
    expect(copy?.folders.every((f) => f.collectionId === col?.id)).toBe(true);
    const byName = new Map(copy?.requests.map((r) => [r.name, r]));
    expect([...byName.keys()]).toEqual(["top", "inChild", "inOrphan"]);
    expect(byName.get("top")?.folderId).toBeNull();
    expect(byName.get("inChild")).toMatchObject({ folderId: child?.id, seeded: true, collectionId: col?.id });
    expect(byName.get("inOrphan")?.folderId).toBeNull();
  });

  test("variables keep values, secret marks and edit state, each with a new id", () => {
    const secret = variable("token", "s3", { secret: true, hasValue: true, secretEdit: "keep", secretOriginal: "s3" });
    const copy = copyCollection(
      { ...tree, collections: [collection("col_1", { variables: [variable("host", "h"), secret] })] },
      "col_1",
      countingUuids(),
    );
    const variables = copy?.collections[0]?.variables ?? [];
    expect(variables.map(({ id: _id, ...rest }) => rest)).toEqual([variable("host", "h"), secret]);
    expect(variables[0]?.id).toMatch(/^var_[0-9a-f]{14}$/);
    expect(variables[0]?.id).not.toBe(variables[1]?.id);
  });

  test("a missing collection gives nothing", () => {
    expect(copyCollection(tree, "nope")).toBeNull();
  });
});

describe("folderAndDescendants", () => {
  test("collects every level below, whatever the list order", () => {
    const folders = [folder("c", { parentId: "b" }), folder("b", { parentId: "a" }), folder("a"), folder("x")];
    expect(folderAndDescendants(folders, "a")).toEqual(new Set(["a", "b", "c"]));
  });

  test("a parent cycle ends", () => {
    const folders = [folder("a", { parentId: "b" }), folder("b", { parentId: "a" })];
    expect(folderAndDescendants(folders, "a")).toEqual(new Set(["a", "b"]));
  });
});
