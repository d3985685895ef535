import { describe, expect, test } from "vitest";
import { encodeFormRows } from "../../src/model/formCodec";
import type { KeyValueRow } from "../../src/model/documents";
import { composeUrl, readTypedUrl } from "../../src/workbench/urlQuery";

const row = (key: string, value: string, fields: Partial<KeyValueRow> = {}): KeyValueRow => ({
  key,
  value,
  enabled: true,
  ...fields,
});

describe("the URL field and the params", () => {
  // Typing a query fills the params with decoded text; the field reads back the same.
  test.each([
    ["https://h/a?q=1&b=two", "https://h/a", [row("q", "1"), row("b", "two")]],
    ["https://h/a?q=hello world&x", "https://h/a", [row("q", "hello world"), row("x", "")]],
    ["https://h/a?q=a%26b%3Dc&plus=1%2B1", "https://h/a", [row("q", "a&b=c"), row("plus", "1+1")]],
    ["https://h/a?q=a+b", "https://h/a", [row("q", "a b")]],
    ["{{base}}/a?token={{token}}#top", "{{base}}/a#top", [row("token", "{{token}}")]],
    ["https://h/a?", "https://h/a", []],
    ["https://h/a", "https://h/a", []],
  ])("%s", (typed, url, params) => {
    const read = readTypedUrl(typed, []);
    expect(read).toEqual({ url, params });
    // Sent, each row is encoded once, as a form encodes it.
    expect(encodeFormRows(read.params)).not.toContain("%25");
  });

  test("what the field shows reads back into the same rows", () => {
    const params = [row("q", "a&b=c #1"), row("k=y", "100%"), row("", "v"), row("flag", "")];
    const shown = composeUrl("https://h/a#top", params);
    expect(shown).toBe("https://h/a?q=a%26b=c %231&k%3Dy=100%25&=v&flag#top");
    expect(readTypedUrl(shown, params)).toEqual({ url: "https://h/a#top", params });
  });

  test("disabled and empty rows stay in place; a typed pair keeps its row's description", () => {
    const params = [
      row("a", "1", { description: "first" }),
      row("off", "x", { enabled: false }),
      row("b", "2"),
      row("", ""),
    ];
    const read = readTypedUrl("https://h/?a=9", params);
    expect(read.params).toEqual([
      row("a", "9", { description: "first" }),
      row("off", "x", { enabled: false }),
      row("", ""),
    ]);
    expect(composeUrl(read.url, read.params)).toBe("https://h/?a=9");
  });

  test("a keystroke outside the query keeps the params list itself", () => {
    const params = [row("a", "1")];
    expect(readTypedUrl("https://host2/?a=1", params).params).toBe(params);
  });

  test("a malformed escape keeps the query in the URL as written", () => {
    const params = [row("a", "1"), row("off", "x", { enabled: false })];
    expect(readTypedUrl("https://h/?a=1&b=%zz", params)).toEqual({
      url: "https://h/?a=1&b=%zz",
      params: [row("off", "x", { enabled: false })],
    });
    expect(composeUrl("https://h/?b=%zz", [row("a", "1")])).toBe("https://h/?b=%zz&a=1");
  });
});
