// The script runtime's UTF-8 and base64 stand in for the web's own, which the
// bare engine lacks: each is compared with Node's implementation of the same
// standard on the inputs where implementations differ most.
import { describe, expect, test } from "vitest";
import { atob, btoa, decodeUtf8, encodeUtf8 } from "../../src/script/platform/text";

// A small fixed-seed generator, so a failing case can be run again.
function bytesFrom(seed: number, length: number): Uint8Array {
  let state = seed;
  return Uint8Array.from({ length }, () => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state >> 16;
  });
}

describe("UTF-8 as TextEncoder and TextDecoder have it", () => {
  test.each([
    ["ASCII", "plain text"],
    ["two, three and four bytes", "é € 𝄞"],
    ["a lone high surrogate", "a\ud800b"],
    ["a lone low surrogate", "\udc00"],
    ["a pair split by text", "\ud83d-\ude00"],
  ])("encodes %s", (_what, text) => {
    expect([...encodeUtf8(text)]).toEqual([...new TextEncoder().encode(text)]);
  });

  test.each([
    ["valid", [0x61, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9d, 0x84, 0x9e]],
    ["an overlong form", [0xc0, 0x80, 0xe0, 0x80, 0x80]],
    ["an encoded surrogate", [0xed, 0xa0, 0x80]],
    ["a cut-off sequence", [0xe2, 0x82]],
    ["a broken continuation", [0xe2, 0x28, 0xa1]],
    ["beyond U+10FFFF", [0xf4, 0x90, 0x80, 0x80]],
    ["stray continuations", [0x80, 0xbf, 0x61]],
  ])("decodes %s", (_what, bytes) => {
    const input = Uint8Array.from(bytes);
    expect(decodeUtf8(input)).toBe(new TextDecoder().decode(input));
  });

  test("decodes random bytes alike", () => {
    for (let seed = 1; seed <= 300; seed++) {
      const input = bytesFrom(seed, 1 + (seed % 40));
      expect(decodeUtf8(input), `seed ${seed}`).toBe(new TextDecoder().decode(input));
    }
  });
});

describe("base64 as atob and btoa have it", () => {
  test.each(["", "f", "fo", "foo", "foob", "\u00ff\u0000\u0080"])("btoa(%j)", (text) => {
    expect(btoa(text)).toBe(globalThis.btoa(text));
  });

  test.each(["", "Zg==", "Zg", "Zm9v", " Zm 9v\n", "Zm9vYg=", "Zm9vYg", "Z", "Zm9v=", "Zm9v!", "====", "Zg==="])(
    "atob(%j)",
    (text) => {
      let expected: string | undefined;
      try {
        expected = globalThis.atob(text);
      } catch {
        expected = undefined;
      }
      if (expected === undefined)
        expect(() => atob(text)).toThrow("The string to be decoded is not correctly encoded.");
      else expect(atob(text)).toBe(expected);
    },
  );

  test("btoa refuses what is not Latin-1, as the web does", () => {
    expect(() => globalThis.btoa("€")).toThrow();
    expect(() => btoa("€")).toThrow("The string contains invalid characters.");
  });
});
