import { describe, expect, test } from "vitest";
import { type BodyLanguage, bodyLanguage, Colourer } from "../../../src/views/viewer/colour";
import { foldEnds } from "../../../src/views/viewer/folds";
import { answerFormatRequest } from "../../../src/views/viewer/formatRequest";
import { linedText } from "../../../src/views/viewer/lined";
import { isHidden, layoutLines, longestLine, rowPiece } from "../../../src/views/viewer/lineLayout";

/** "kind:text" for each coloured span of the text. */
function painted(text: string, language: BodyLanguage, from = 0, to = text.length): string[] {
  return new Colourer(text, language).spans(from, to).map((span) => `${span.kind}:${text.slice(span.start, span.end)}`);
}

describe("colouring", () => {
  test.each([
    ["application/json", "json"],
    ["application/problem+json; charset=utf-8", "json"],
    ["text/xml", "xml"],
    ["application/atom+xml", "xml"],
    ["text/html; charset=utf-8", "html"],
    ["application/xhtml+xml", "html"],
    ["text/plain", null],
  ])("%s is coloured as %s", (type, language) => {
    expect(bodyLanguage([{ key: "Content-Type", value: type, enabled: true }])).toBe(language);
  });

  test("JSON keys, strings, numbers, literals and punctuation; a quote escaped in a string does not end it", () => {
    expect(painted('{"a\\"b": "x:y", "n": -1.5e3, "t": [true, null]}', "json")).toEqual([
      "punctuation:{",
      'key:"a\\"b"',
      "punctuation::",
      'string:"x:y"',
      "punctuation:,",
      'key:"n"',
      "punctuation::",
      "number:-1.5e3",
      "punctuation:,",
      'key:"t"',
      "punctuation::",
      "punctuation:[",
      "literal:true",
      "punctuation:,",
      "literal:null",
      "punctuation:]",
      "punctuation:}",
    ]);
  });

  test("a row that starts inside a string far into a long line is coloured as the whole line would be", () => {
    const value = "v".repeat(40_000);
    const text = `{"first": 1, "long": "${value}", "key": "end"}`;
    const from = text.indexOf(value) + 30_000;
    const to = text.length;
    expect(painted(text, "json", from, to)).toEqual([
      `string:${"v".repeat(10_000)}"`,
      ...painted(text, "json").slice(-5),
    ]);
    // A key cut by the row's start is still a key.
    const keyAt = text.indexOf('"key"') + 2;
    expect(painted(text, "json", keyAt, keyAt + 10)[0]).toBe('key:ey"');
  });

  test("any row of a text full of escapes is coloured as the whole text would be", () => {
    // Strings, escaped quotes and backslashes around the checkpoints; numbers and words are left out,
    // as a row that starts inside one cannot tell what it was.
    const pieces = ['"a\\"b"', '"\\\\"', ":", ",", "[", "]", '"x"', " ", '"\\\\\\""'];
    let seed = 7;
    const next = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed;
    };
    let text = "";
    while (text.length < 40_000) text += pieces[next() % pieces.length];
    const kinds = (spans: ReturnType<Colourer["spans"]>, from: number, to: number) => {
      const out = new Array<string>(to - from).fill("");
      for (const span of spans)
        for (let at = Math.max(from, span.start); at < Math.min(to, span.end); at += 1) out[at - from] = span.kind;
      return out.join(",");
    };
    const whole = new Colourer(text, "json").spans(0, text.length);
    for (let round = 0; round < 40; round += 1) {
      const from = next() % (text.length - 300);
      const to = from + 1 + (next() % 300);
      expect(kinds(new Colourer(text, "json").spans(from, to), from, to)).toBe(kinds(whole, from, to));
    }
  });

  test("a row megabytes past what was scanned is plain until the scan, a few megabytes a turn, reaches it", async () => {
    const text = `[${'"ab", '.repeat(2_000_000)}"end"]`;
    const colourer = new Colourer(text, "json");
    const end = text.length - 6;
    expect(colourer.spans(end, text.length)).toEqual([]);
    await new Promise<void>((resolve) => colourer.onMore(resolve));
    expect(colourer.spans(end, text.length).map((span) => span.kind)).toEqual(["string", "punctuation"]);
  });

  test("markup: tags, attributes, values holding > and comments over several lines", () => {
    const text = '<?xml version="1.0"?>\n<a href="x>y" id=\'q\'>text<!-- a\ncomment --><b/></a>';
    expect(painted(text, "xml")).toEqual([
      "punctuation:<",
      "punctuation:?",
      "tag:xml",
      "attribute:version",
      "punctuation:=",
      'string:"',
      'string:1.0"',
      "punctuation:?",
      "punctuation:>",
      "punctuation:<",
      "tag:a",
      "attribute:href",
      "punctuation:=",
      'string:"',
      'string:x>y"',
      "attribute:id",
      "punctuation:=",
      "string:'",
      "string:q'",
      "punctuation:>",
      "comment:<",
      "comment:!-- a\ncomment -->",
      "punctuation:<",
      "tag:b",
      "punctuation:/",
      "punctuation:>",
      "punctuation:<",
      "punctuation:/",
      "tag:a",
      "punctuation:>",
    ]);
    // The second line of the comment, drawn alone, is still comment.
    const second = text.lastIndexOf("comment");
    expect(painted(text, "xml", second, second + 10)).toEqual(["comment:comment --"]);
  });
});

describe("folding", () => {
  test("JSON blocks fold to the line that closes them; a block on two lines or in a string does not", () => {
    const text = '{\n  "a": [\n    1,\n    2\n  ],\n  "b": {},\n  "c": "{\\n[",\n  "d": {\n  }\n}';
    const ends = foldEnds(text, linedText(text).offsets, "json");
    expect(ends && [...ends]).toEqual([9, 4, 0, 0, 0, 0, 0, 0, 0, 0]);
  });

  test("XML elements fold; self-closing tags, declarations and comments do not open one", () => {
    const text = '<?xml version="1.0"?>\n<root>\n  <!-- <x>\n  -->\n  <item a="/>">\n    <empty/>\n  </item>\n</root>';
    const ends = foldEnds(text, linedText(text).offsets, "xml");
    expect(ends && [...ends]).toEqual([0, 7, 0, 0, 6, 0, 0, 0]);
    expect(foldEnds("<p>\n<br>\n</p>", linedText("<p>\n<br>\n</p>").offsets, "html")).toBeNull();
  });

  test("the worker answers a pretty request with the folds of the pretty text", () => {
    const reply = answerFormatRequest({ id: 1, text: '{"a":[1,2],"b":{}}', pretty: true, language: "json" });
    expect(reply.text.split("\n")).toHaveLength(7);
    expect(reply.folds && [...reply.folds]).toEqual([6, 4, 0, 0, 0, 0, 0]);
    expect(answerFormatRequest({ id: 2, text: "[1]", pretty: false, language: "json" }).folds).toBeNull();
  });

  test("a folded line hides the lines up to its end, wrapped or not, and nested folds inside it", () => {
    const text = '{\n  "a": [\n    1,\n    2\n  ],\n  "b": 2\n}';
    const lined = { ...linedText(text), folds: new Uint32Array([6, 4, 0, 0, 0, 0, 0]) };
    for (const columns of [0, 4]) {
      const layout = layoutLines(lined, columns, longestLine(lined), new Set([0, 1]));
      expect(layout.rowCount).toBe(2);
      expect([1, 2, 5].map((line) => isHidden(layout, line))).toEqual([true, true, true]);
      expect(rowPiece(lined, layout, 1, Infinity).line).toBe(6);
    }
    const inner = layoutLines(lined, 0, longestLine(lined), new Set([1]));
    expect(inner.rowCount).toBe(5);
    expect([0, 1, 2, 3, 4].map((row) => rowPiece(lined, inner, row, Infinity).line)).toEqual([0, 1, 4, 5, 6]);
  });
});
