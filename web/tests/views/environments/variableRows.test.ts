import { describe, expect, test } from "vitest";
import type { Variable } from "../../../src/workbench/documents";
import {
  CLEAR_TEXT_REFUSED,
  EMPTY_VARIABLE,
  toggleSecret,
  valueCell,
  withRow,
  withTypedValue,
} from "../../../src/views/environments/variableRows";
import { variable } from "../../workbench/fixtures";

describe("value cell", () => {
  test.each<[string, Variable, boolean, boolean, string]>([
    ["a plain row", variable("k", "v"), false, true, "plain"],
    ["a secret with a value", variable("k", "v", { secret: true }), false, true, "masked"],
    ["the revealed secret", variable("k", "v", { secret: true }), true, true, "plain"],
    ["the trailing empty row, ticked secret", variable("", "", { secret: true }), false, false, "plain"],
    ["a secret whose value is not held", variable("k", null, { secret: true }), false, true, "plain"],
    ["a stored secret", variable("k", null, { secret: true, hasValue: true }), false, true, "secret-field"],
    [
      "a toggled row with a null original",
      variable("k", "", { secret: true, secretOriginal: null }),
      false,
      true,
      "secret-field",
    ],
    ["a plain row carrying an edit", variable("k", "v", { secretEdit: "set" }), false, true, "secret-field"],
    ["a plain row with an original but no edit", variable("k", "v", { secretOriginal: "v" }), false, true, "plain"],
  ])("%s", (_, row, revealed, existing, cell) => {
    expect(valueCell(row, revealed, existing)).toBe(cell);
  });
});

describe("typing into a plain value input", () => {
  test.each<[string, Variable, string, Partial<Variable>]>([
    ["a plain row takes the text only", variable("k", "v"), "x", variable("k", "x")],
    ["a secret row with text is set", variable("k", "", { secret: true }), "x", { value: "x", secretEdit: "set" }],
    ["a secret row emptied keeps", variable("k", "v", { secret: true }), "", { value: "", secretEdit: "keep" }],
  ])("%s", (_, row, text, expected) => {
    expect(withTypedValue(row, text)).toEqual({ ...row, ...expected });
  });
});

describe("the Secret checkbox", () => {
  test.each<[string, Variable, boolean, Partial<Variable>]>([
    [
      "ticking an empty row keeps, with a null original",
      variable("", ""),
      true,
      { secret: true, secretEdit: "keep", secretOriginal: null },
    ],
    [
      "ticking a row with a value sets it",
      variable("k", "v"),
      true,
      { secret: true, secretEdit: "set", secretOriginal: null },
    ],
    [
      "unticking sets the clear value",
      variable("k", "v", { secret: true }),
      false,
      { secret: false, secretEdit: "set" },
    ],
    [
      "the original survives a toggle",
      variable("k", "new", { secret: true, hasValue: true, secretEdit: "set", secretOriginal: "old" }),
      false,
      { secret: false, secretEdit: "set", secretOriginal: "old" },
    ],
    [
      "a stored secret with a new value can be unticked",
      variable("k", null, { secret: true, hasValue: true, secretEdit: "set" }),
      false,
      { secret: false },
    ],
  ])("%s", (_, row, on, expected) => {
    const result = toggleSecret(row, on);
    expect(result.ok && result.row).toMatchObject(expected);
  });

  test.each<[string, Variable]>([
    ["a stored secret whose value is not held", variable("k", null, { secret: true, hasValue: true })],
    ["one being kept", variable("k", null, { secret: true, hasValue: true, secretEdit: "keep" })],
    ["one being cleared", variable("k", null, { secret: true, hasValue: true, secretEdit: "clear" })],
  ])("refuses to untick %s", (_, row) => {
    expect(toggleSecret(row, false)).toEqual({ ok: false, message: CLEAR_TEXT_REFUSED });
  });
});

test("an edit of the empty row appends, an edit of a row replaces it", () => {
  const rows = [variable("a", "1"), variable("b", "2")];
  expect(withRow(rows, 2, { ...EMPTY_VARIABLE, key: "c" }).map((row) => row.key)).toEqual(["a", "b", "c"]);
  expect(withRow(rows, 0, variable("z", "1")).map((row) => row.key)).toEqual(["z", "b"]);
  expect(rows.map((row) => row.key)).toEqual(["a", "b"]);
});
