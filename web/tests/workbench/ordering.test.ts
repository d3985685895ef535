import { describe, expect, test } from "vitest";
import { createTabIds, historyId, newId, provisionalId, savedRequestId } from "../../src/model/ids";
import { compareSiblings, copyName, KEY_ALPHABET, keyAfter, keyBetween } from "../../src/workbench/ordering";

describe("id forms", () => {
  test.each([
    ["provisionalId", () => provisionalId("col"), /^tmp_col_[0-9a-f]{8}$/],
    ["newId", () => newId("fld"), /^fld_[0-9a-f]{14}$/],
    ["saved request id", () => savedRequestId(), /^req_[0-9a-f]{8}$/],
    ["history id", () => historyId(), /^his_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/],
  ])("%s", (_name, make, pattern) => {
    const first = make();
    expect(first).toMatch(pattern);
    expect(make()).not.toBe(first);
  });

  test("tab ids count from 1 for every counter", () => {
    const first = createTabIds();
    expect([first(), first(), first()]).toEqual(["tab_1", "tab_2", "tab_3"]);
    expect(createTabIds()()).toBe("tab_1");
  });
});

describe("keyBetween", () => {
  test("the alphabet is in character-code order", () => {
    expect([...KEY_ALPHABET].sort().join("")).toBe(KEY_ALPHABET);
    expect(KEY_ALPHABET).toHaveLength(66);
  });

  test.each([
    ["a", "b", "a0"],
    ["a", "c", "b"],
    ["b", "c", "b0"],
    ["c", null, "c0"],
    ["a", "a0", "a."],
    ["a", "a.", "a-"],
    ["a", "a", "a0"],
    ["", null, "a00"],
    ["b", "a", "b0"],
    ["a0", "a1", "a00"],
    ["A", "z", "_"],
  ])("(%j, %j) gives %j", (low, high, expected) => {
    expect(keyBetween(low, high)).toBe(expected);
  });

  test("a key of 64 characters is never made longer", () => {
    const long = "a".repeat(64);
    expect(keyBetween(long, null)).toBe(long);
    expect(keyBetween(long, `${long}b`)).toBe(long);
  });

  test("repeated insertion right after a key stays ordered and bounded", () => {
    let low = "a";
    const high = "b";
    for (let i = 0; i < 100; i += 1) {
      const next = keyBetween(low, high);
      expect(next > low || next.length === 64).toBe(true);
      expect(next.length).toBeLessThanOrEqual(64);
      low = next;
    }
  });
});

describe("keyAfter", () => {
  test.each([
    [
      "between a source and its next sibling",
      [
        { id: "x", sortKey: "a" },
        { id: "y", sortKey: "b" },
      ],
      "x",
      "a0",
    ],
    [
      "after the last sibling",
      [
        { id: "x", sortKey: "a" },
        { id: "y", sortKey: "b" },
      ],
      "y",
      "b0",
    ],
    ["source without a key before a key that sorts lower", [{ id: "x" }, { id: "y", sortKey: "a" }], "x", "a00"],
    ["an unknown source reads as a0 with no next", [{ id: "x", sortKey: "m" }], "nope", "a00"],
    ["a next sibling without a key counts as none", [{ id: "x", sortKey: "c" }, { id: "y" }], "x", "c0"],
    [
      "equal keys are ordered by id",
      [
        { id: "b", sortKey: "k" },
        { id: "a", sortKey: "k" },
      ],
      "a",
      "k0",
    ],
  ])("%s", (_name, siblings, id, expected) => {
    expect(keyAfter(siblings, id)).toBe(expected);
  });

  test("compareSiblings reads an absent key as empty and breaks ties by id", () => {
    const sorted = [{ id: "b", sortKey: "a" }, { id: "c" }, { id: "a", sortKey: "a" }].sort(compareSiblings);
    expect(sorted.map((s) => s.id)).toEqual(["c", "a", "b"]);
  });
});

describe("copyName", () => {
  test.each([
    ["a short name", "List users", "List users copy"],
    ["195 characters fit", "x".repeat(195), `${"x".repeat(195)} copy`],
    ["198 characters are cut to 195", "y".repeat(198), `${"y".repeat(195)} copy`],
    ["300 blanks", " ".repeat(300), "Item copy"],
    ["trailing blanks at the cut are removed", `${"z".repeat(190)}${" ".repeat(20)}`, `${"z".repeat(190)} copy`],
  ])("%s", (_name, name, expected) => {
    const copy = copyName(name);
    expect(copy).toBe(expected);
    expect(copy.length).toBeLessThanOrEqual(200);
  });
});
