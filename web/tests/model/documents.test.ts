import { describe, expect, test } from "vitest";
import { formRows, limitDescription, withBodyMode, withFormRows } from "../../src/model/body";
import type { KeyValueRow, RequestBody } from "../../src/model/documents";
import {
  blankDraft,
  draftFromRequest,
  draftFromSnapshot,
  freshAuth,
  HISTORY_BODY_LIMIT,
  historySnapshotOf,
  snapshotOf,
} from "../../src/workbench/drafts";
import { encodeFormRows, formEncode, parseFormText } from "../../src/model/formCodec";
import { request } from "../workbench/fixtures";

const row = (key: string, value: string, enabled = true): KeyValueRow => ({ key, value, enabled });

describe("form codec", () => {
  test.each([
    ["x y!", "x+y%21"],
    ["{a}", "{a}"],
    ["A-z_0.~", "A-z_0.~"],
    ["ü", "%C3%BC"],
    ["a&b=c+d", "a%26b%3Dc%2Bd"],
    ["😀", "%F0%9F%98%80"],
  ])("formEncode(%j) is %j", (text, expected) => {
    expect(formEncode(text)).toBe(expected);
  });

  test("only enabled rows are encoded", () => {
    expect(encodeFormRows([row("a", "x y!"), row("off", "1", false), row("", "v")])).toBe("a=x+y%21&=v");
  });

  test.each<[string, KeyValueRow[]]>([
    ["", []],
    ["   ", []],
    ["a=1&b=2", [row("a", "1"), row("b", "2")]],
    ["a+b=c%20d", [row("a b", "c d")]],
    ["flag", [row("flag", "")]],
    ["a=b=c", [row("a", "b=c")]],
    ["a=1&&b=2", [row("a", "1"), row("", ""), row("b", "2")]],
    ["bad=%E0%A4%A&ok=%C3%BC", [row("bad", "%E0%A4%A"), row("ok", "ü")]],
    ["x=%zz+1", [row("x", "%zz+1")]],
  ])("parseFormText(%j)", (text, rows) => {
    expect(parseFormText(text)).toEqual(rows);
  });
});

describe("body rules", () => {
  test("form rows carry the text mark only in mode form, and content follows the enabled rows", () => {
    const rows = [row("a", "1"), { ...row("b", "2", false), type: "text" as const }];
    expect(withFormRows("form", rows)).toEqual({
      mode: "form",
      content: "a=1",
      rows: [
        { ...row("a", "1"), type: "text" },
        { ...row("b", "2", false), type: "text" },
      ],
    });
    expect(withFormRows("urlencoded", rows).rows).toEqual([row("a", "1"), row("b", "2", false)]);
    expect(withFormRows("form", rows).rows?.[0]).not.toBe(rows[0]);
  });

  test.each<[string, RequestBody, RequestBody["mode"], RequestBody]>([
    [
      "raw a=1&b=2 to urlencoded gives two rows",
      { mode: "raw", content: "a=1&b=2" },
      "urlencoded",
      {
        mode: "urlencoded",
        content: "a=1&b=2",
        rows: [row("a", "1"), row("b", "2")],
      },
    ],
    [
      "urlencoded back to raw empties the content",
      { mode: "urlencoded", content: "a=1", rows: [row("a", "1")] },
      "raw",
      {
        mode: "raw",
        content: "",
      },
    ],
    ["json to raw keeps the text", { mode: "json", content: "{}" }, "raw", { mode: "raw", content: "{}" }],
    [
      "form to urlencoded keeps disabled rows",
      { mode: "form", content: "", rows: [row("a", "1", false)] },
      "urlencoded",
      {
        mode: "urlencoded",
        content: "",
        rows: [row("a", "1", false)],
      },
    ],
    ["raw to none keeps the text out of sight", { mode: "raw", content: "x" }, "none", { mode: "none", content: "x" }],
  ])("%s", (_name, body, mode, expected) => {
    expect(withBodyMode(body, mode)).toEqual(expected);
  });

  test("formRows reads content when there are no rows", () => {
    expect(formRows({ mode: "urlencoded", content: "q=1" })).toEqual([row("q", "1")]);
  });

  test("a description of 1500 characters keeps its first 1000", () => {
    expect(limitDescription("d".repeat(1500))).toBe("d".repeat(1000));
    expect(limitDescription("short")).toBe("short");
  });
});

describe("draft constructors", () => {
  test("blankDraft", () => {
    expect(blankDraft("col_9", 1700000000123)).toEqual({
      name: "",
      method: "GET",
      url: "",
      params: [],
      headers: [],
      body: { mode: "none", content: "" },
      auth: { type: "inherit" },
      collectionId: "col_9",
      folderId: null,
      sortKey: "n1700000000123",
      formatVersion: 1,
    });
  });

  test("draftFromRequest copies every draft field and reads a missing deprecated as false", () => {
    const source = request("r1", {
      seeded: true,
      params: [row("a", "1")],
      body: { mode: "form", content: "a=1", rows: [row("a", "1")] },
      auth: { type: "bearer", token: "t", hasValue: true, secretEdit: "keep" },
    });
    const draft = draftFromRequest(source);
    const { id: _id, seeded: _seeded, ...fields } = source;
    expect(draft).toEqual({ ...fields, deprecated: false });
    expect(draft.params[0]).not.toBe(source.params[0]);
    expect(draft.body.rows?.[0]).not.toBe(source.body.rows?.[0]);
    expect(draft.auth).not.toBe(source.auth);
    expect(draftFromRequest({ ...source, deprecated: true }).deprecated).toBe(true);
  });

  test("snapshots keep every row, drop body rows, and the history's has no auth", () => {
    const draft = {
      ...blankDraft("c", 1),
      url: "http://h/x",
      headers: [row("A", "{{a}}"), row("B", "2", false)],
      body: { mode: "urlencoded" as const, content: "a=1", rows: [row("a", "1")] },
      auth: { type: "bearer" as const, token: "t", hasValue: true, secretEdit: "keep" as const },
    };
    expect(snapshotOf(draft)).toEqual({
      method: "GET",
      url: "http://h/x",
      params: [],
      headers: draft.headers,
      body: { mode: "urlencoded", content: "a=1" },
      auth: draft.auth,
    });
    expect(historySnapshotOf(draft).auth).toEqual({ type: "none" });
    expect(historySnapshotOf(draft).body).toEqual({ mode: "urlencoded", content: "a=1" });
    const reopened = draftFromSnapshot(historySnapshotOf(draft), "col_2", "fld_1");
    expect(reopened).toMatchObject({ name: "", collectionId: "col_2", folderId: "fld_1", sortKey: "z" });
    expect(formRows(reopened.body)).toEqual([row("a", "1")]);
  });

  test.each([
    ["an ASCII body over 1 MB", "x".repeat(HISTORY_BODY_LIMIT + 10), "x".repeat(HISTORY_BODY_LIMIT)],
    // "é" is two bytes: the cut falls before the one that would not fit whole.
    ["a body of two-byte characters", "\u00e9".repeat(HISTORY_BODY_LIMIT), "\u00e9".repeat(HISTORY_BODY_LIMIT / 2)],
    ["a body of emoji", "\u{1F600}".repeat(HISTORY_BODY_LIMIT / 2), "\u{1F600}".repeat(HISTORY_BODY_LIMIT / 4)],
  ])("a history snapshot keeps the first megabyte of %s, marked as cut", (_what, content, kept) => {
    const draft = { ...blankDraft("col_1", 1), body: { mode: "raw" as const, content } };
    const body = historySnapshotOf(draft).body;
    expect(body.content === kept).toBe(true);
    expect(body.cut).toBe(true);
    expect(new TextEncoder().encode(body.content).length).toBeLessThanOrEqual(HISTORY_BODY_LIMIT);
    expect(draft.body.content).toBe(content);
  });

  test("a body of exactly 1 MB is kept whole and not marked", () => {
    const content = "y".repeat(HISTORY_BODY_LIMIT);
    const body = historySnapshotOf({ ...blankDraft("col_1", 1), body: { mode: "raw", content } }).body;
    expect(body.content.length).toBe(HISTORY_BODY_LIMIT);
    expect(body.cut).toBeUndefined();
  });

  test.each([
    ["bearer", { type: "bearer", token: "" }],
    ["basic", { type: "basic", username: "", password: "" }],
    ["apikey", { type: "apikey", key: "", value: "", in: "header" }],
  ] as const)("choosing %s starts a fresh record", (type, fields) => {
    expect(freshAuth(type)).toEqual({ ...fields, hasValue: false, secretEdit: "set", secretOriginal: null });
  });
});
