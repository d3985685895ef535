import { describe, expect, test } from "vitest";
import { cleanCode, keyInBox, pasteIntoBox, typeIntoBox } from "../../src/account/codeRules";

describe("cleaning a code", () => {
  test.each([
    ["123-456", "123456"],
    ["12 34 56 78", "123456"],
    ["a1b2", "12"],
    ["", ""],
  ])("%j becomes %j", (text, value) => {
    expect(cleanCode(text)).toBe(value);
  });
});

describe("typing into the boxes", () => {
  test.each([
    ["a digit into the first empty box", "12", 2, "3", { value: "123", focus: 3 }],
    ["a digit over box 2's digit", "1234", 1, "9", { value: "1934", focus: 2 }],
    ["the last digit keeps the focus on the last box", "12345", 5, "6", { value: "123456", focus: 5 }],
    ["a letter is dropped and the box emptied", "12", 2, "x", { value: "12", focus: 2 }],
    ["emptying box 2 removes its digit", "1234", 1, "", { value: "134", focus: 1 }],
    ["completion fills from the first box", "99", 0, "123456", { value: "123456", focus: 5 }],
    ["several digits in the first box replace the value", "9999", 0, "12", { value: "12", focus: 2 }],
    ["several digits elsewhere append after the box", "1234", 2, "789", { value: "12789", focus: 5 }],
    ["several digits are cut at six", "1234", 3, "56789", { value: "123567", focus: 5 }],
  ])("%s", (_, value, index, text, edit) => {
    expect(typeIntoBox(value, index, text)).toEqual(edit);
  });
});

describe("pasting into the boxes", () => {
  test.each([
    ["six digits with a hyphen fill every box", "", 3, "123-456", { value: "123456", focus: 5 }],
    ["more than six digits keep the first six", "99", 4, "1234567", { value: "123456", focus: 5 }],
    ["12 into the third box of 1234", "1234", 2, "12", { value: "1212", focus: 4 }],
    ["digits among words", "", 0, "code: 4 2", { value: "42", focus: 2 }],
    ["fewer digits past the end", "1", 1, "23", { value: "123", focus: 3 }],
  ])("%s", (_, value, index, text, edit) => {
    expect(pasteIntoBox(value, index, text)).toEqual(edit);
  });

  test("text without a digit is pasted as usual", () => {
    expect(pasteIntoBox("12", 2, "hello")).toBeNull();
  });
});

describe("keys in the boxes", () => {
  test.each([
    ["left moves back", "123", 2, "ArrowLeft", { value: "123", focus: 1 }],
    ["left stops at the first box", "123", 0, "ArrowLeft", { value: "123", focus: 0 }],
    ["right moves on", "123", 2, "ArrowRight", { value: "123", focus: 3 }],
    ["right stops at the last box", "123456", 5, "ArrowRight", { value: "123456", focus: 5 }],
    ["backspace in a full box removes its digit and stays", "123", 1, "Backspace", { value: "13", focus: 1 }],
    ["backspace in an empty box removes the one before", "123", 3, "Backspace", { value: "12", focus: 2 }],
    ["backspace in the empty first box does nothing", "", 0, "Backspace", { value: "", focus: 0 }],
  ])("%s", (_, value, index, key, edit) => {
    expect(keyInBox(value, index, key)).toEqual(edit);
  });

  test("other keys are left alone", () => {
    expect(keyInBox("12", 1, "Tab")).toBeNull();
  });
});
