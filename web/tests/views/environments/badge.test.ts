import { describe, expect, test } from "vitest";
import { BADGE_PALETTE, badgeColour, badgeLetters, nameHash } from "../../../src/views/environments/badge";

const RED = "#b91c1c";
const AMBER = "#b45309";
const GREEN = "#15803d";

describe("badge colour by word", () => {
  test.each([
    ["Production EU", RED],
    ["  live ", RED],
    ["eu-prd-2", RED],
    ["staging", AMBER],
    ["QA", AMBER],
    ["my-sandbox", GREEN],
    ["localhost", GREEN],
    ["Test.env", GREEN],
    // "prod" inside the longer listed word "pre-prod" is no red word of its own.
    ["pre-prod", AMBER],
    ["EU Pre-Prod 2", AMBER],
    ["preprod", AMBER],
    // With both a red and an amber word, red is tried first.
    ["prod / pre-prod", RED],
    ["pre-prod-local", AMBER],
    // Inside a longer word a name is no match.
    ["products", BADGE_PALETTE[nameHash("products") % 5]],
    ["dev_box", BADGE_PALETTE[nameHash("dev_box") % 5]],
  ])("%j is %s", (name, colour) => {
    expect(badgeColour(name)).toBe(colour);
  });
});

describe("palette by hash", () => {
  test.each([
    ["", 5381],
    ["a", 177670],
    ["payments", 629103158],
  ])("hash of %j is %i", (text, hash) => {
    expect(nameHash(text)).toBe(hash);
  });

  test("the hash wraps at 32 bits instead of losing precision", () => {
    const long = "x".repeat(500);
    let reference = 5381n;
    for (const c of long) reference = (33n * reference + BigInt(c.charCodeAt(0))) % 2n ** 32n;
    expect(nameHash(long)).toBe(Number(reference));
  });

  test("a name is coloured the same whatever its case and spacing", () => {
    expect(badgeColour("Payments")).toBe("#be185d");
    expect(badgeColour(" PAYMENTS ")).toBe(badgeColour("Payments"));
  });
});

test.each([
  ["Production EU", "PE"],
  ["staging", "St"],
  ["my-sandbox", "MS"],
  ["a", "A"],
  ["", "?"],
  [" -_./ ", "?"],
  ["éclair", "Éc"],
  ["😀x", "😀x"],
  ["one.two/three", "OT"],
])("letters of %j are %j", (name, letters) => {
  expect(badgeLetters(name)).toBe(letters);
});
