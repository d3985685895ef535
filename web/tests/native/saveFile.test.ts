import { describe, expect, test } from "vitest";
import { bytesToBase64, saveFileThrough } from "../../src/native/saveFile";

describe("handing a file to the save panel", () => {
  test("large bodies convert slice by slice to the same base64", () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 7) % 256);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });

  test("base64 of text beyond one slice and outside ASCII", () => {
    const text = "ü€😀".repeat(20_000);
    expect(Buffer.from(bytesToBase64(new TextEncoder().encode(text)), "base64").toString("utf8")).toBe(text);
  });

  test("SaveFile goes through the native call by name", async () => {
    const seen: unknown[] = [];
    const saveFile = saveFileThrough(async (method, args) => {
      seen.push(method, args);
      return true;
    });
    expect(await saveFile("a.json", "e30=")).toBe(true);
    expect(seen).toEqual(["SaveFile", ["a.json", "e30="]]);
  });
});
