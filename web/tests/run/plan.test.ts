// Which requests a run sends and in what order: the tree's order through
// nested folders, the folders asked for, the shards of a CI matrix, and the
// trust a workspace collection keeps about its imported scripts.
import { describe, expect, test } from "vitest";
import type { Collection, CollectionFolder, SavedRequest } from "../../src/model/documents";
import { findCollection, planRun, shardOf } from "../../src/run/plan";
import { blankDraft } from "../../src/workbench/drafts";

const collection: Collection = { id: "c1", workspaceId: "guest", name: "API", variables: [] };

function folder(id: string, name: string, parentId: string | null, sortKey: string): CollectionFolder {
  return { id, collectionId: "c1", parentId, name, sortKey };
}

function request(id: string, folderId: string | null, sortKey: string, imported = false): SavedRequest {
  const scripts = imported ? { preRequest: { source: "pm.test('x', () => {})", imported: true as const } } : undefined;
  return { ...blankDraft("c1", 0), id, name: id, folderId, sortKey, ...(scripts ? { scripts } : {}) };
}

const catalog = {
  collections: [collection, { ...collection, id: "c2", name: "Twin" }, { ...collection, id: "c3", name: "Twin" }],
  folders: [folder("f1", "Users", null, "b"), folder("f2", "Admin", "f1", "a"), folder("f3", "Other", null, "c")],
  requests: [
    request("last", null, "z"),
    request("in-admin", "f2", "a"),
    request("first", null, "a"),
    request("in-users", "f1", "b"),
    request("in-other", "f3", "a", true),
  ],
};

describe("a run's plan", () => {
  test("follows the tree: keys first, a folder before a request with the same key, depth first", () => {
    const plan = planRun({ catalog, collection, folders: [], trust: "file" });
    expect(plan.ok && plan.value.items.map((item) => item.path)).toEqual([
      "first",
      "Users / Admin / in-admin",
      "Users / in-users",
      "Other / in-other",
      "last",
    ]);
  });

  test("takes the folders asked for, with what they hold inside", () => {
    const plan = planRun({ catalog, collection, folders: ["Users"], trust: "file" });
    expect(plan.ok && plan.value.items.map((item) => item.request.id)).toEqual(["in-admin", "in-users"]);
    expect(planRun({ catalog, collection, folders: ["Nope"], trust: "file" })).toEqual({
      ok: false,
      message: "No folder named “Nope” in “API”.",
    });
  });

  test("leaves out imported scripts a workspace collection was not allowed to run, and says so", () => {
    const plan = planRun({ catalog, collection, folders: ["Other"], trust: "workspace" });
    const [item] = plan.ok ? plan.value.items : [];
    expect(item?.chain.at(-1)?.scripts).toEqual({});
    expect(item?.notes).toHaveLength(1);
    const allowed = planRun({
      catalog,
      collection: { ...collection, scriptTrust: "allowed" },
      folders: ["Other"],
      trust: "workspace",
    });
    expect(allowed.ok && allowed.value.items[0]?.notes).toEqual([]);
  });

  test("shards: every request in exactly one of N, I counted from 1", () => {
    const items = Array.from({ length: 10 }, (_, at) => at + 1);
    const shards = [1, 2, 3].map((index) => shardOf(items, { index, count: 3 }));
    expect(shards).toEqual([
      [1, 4, 7, 10],
      [2, 5, 8],
      [3, 6, 9],
    ]);
    expect(shards.flat().sort((a, b) => a - b)).toEqual(items);
  });

  test("finds a collection by id or by a name no other has", () => {
    expect(findCollection(catalog.collections, "c2")).toMatchObject({ ok: true, value: { id: "c2" } });
    expect(findCollection(catalog.collections, "API")).toMatchObject({ ok: true, value: { id: "c1" } });
    expect(findCollection(catalog.collections, "Twin")).toEqual({
      ok: false,
      message: "2 collections are named “Twin”; give one of their ids: c2, c3.",
    });
  });
});
