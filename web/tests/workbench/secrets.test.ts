import { describe, expect, test } from "vitest";
import type { Variable } from "../../src/model/documents";
import {
  clearSecret,
  type HeldSecret,
  isVariableReference,
  revealedAfterMark,
  revealToggle,
  secretCheckboxLabel,
  type SecretChange,
  type SecretFieldInput,
  secretEditFromInput,
  showsSavedMask,
  secretFieldView,
  toggleSecretMark,
  typedIntoVariable,
  undoClear,
  variableValueCell,
} from "../../src/workbench/secrets";
import { variable } from "./fixtures";

describe("isVariableReference", () => {
  test.each([
    ["{{apiToken}}", true],
    ["  {{ api.token-2 }} ", true],
    ["{{_x}}", true],
    [`{{a${"b".repeat(127)}}}`, true],
    [`{{a${"b".repeat(128)}}}`, false],
    ["{{1abc}}", false],
    ["{{a}}{{b}}", false],
    ["Bearer {{a}}", false],
    ["{{a b}}", false],
    ["", false],
  ])("%j → %s", (text, expected) => {
    expect(isVariableReference(text)).toBe(expected);
  });
});

describe("secretEditFromInput, Clear and Undo", () => {
  const stored = (value: string | null) => ({ value, hasValue: true });
  test.each<[string, string | null | undefined, string, HeldSecret | undefined, SecretChange]>([
    ["emptying the field keeps the earlier value", "old", "", undefined, { value: "old", secretEdit: "keep" }],
    ["emptying a value that is not held keeps null", null, "", stored(null), { value: null, secretEdit: "keep" }],
    ["typing exactly the earlier value keeps", "old", "old", undefined, { value: "old", secretEdit: "keep" }],
    ["typing something else sets", "old", "new", undefined, { value: "new", secretEdit: "set" }],
    ["typing without an earlier value sets", undefined, "new", undefined, { value: "new", secretEdit: "set" }],
    // An imported secret holds its value with no earlier one: the first keystroke records it.
    [
      "emptying an imported secret gives its value back",
      undefined,
      "",
      stored("tok"),
      { value: "tok", secretEdit: "keep", secretOriginal: "tok" },
    ],
    [
      "overwriting an imported secret records what it replaces",
      undefined,
      "new",
      stored("tok"),
      { value: "new", secretEdit: "set", secretOriginal: "tok" },
    ],
    [
      "a value the user typed that is not stored is just text",
      undefined,
      "",
      { value: "typed", hasValue: false },
      { value: null, secretEdit: "keep" },
    ],
    ["a recorded earlier value is not replaced", "old", "", stored("typed"), { value: "old", secretEdit: "keep" }],
  ])("%s", (_name, earlier, typed, held, expected) => {
    expect(secretEditFromInput(earlier, typed, held)).toEqual(expected);
  });

  test("clear then undo restores the earlier value with keep", () => {
    expect(clearSecret("typed", "old")).toEqual({ value: "", secretEdit: "clear" });
    expect(undoClear("old")).toEqual({ value: "old", secretEdit: "keep" });
  });

  test("an imported secret without an earlier value survives clear then undo", () => {
    const cleared = clearSecret("imported-token", undefined);
    expect(cleared).toEqual({ value: "", secretEdit: "clear", secretOriginal: "imported-token" });
    expect(undoClear(cleared.secretOriginal)).toEqual({ value: "imported-token", secretEdit: "keep" });
  });

  test("undo with nothing recorded leaves an empty value, never a stored-looking null", () => {
    expect(undoClear(undefined)).toEqual({ value: "", secretEdit: "keep" });
    expect(showsSavedMask({ hasValue: true, ...undoClear(null) })).toBe(false);
  });
});

describe("secretFieldView", () => {
  const base: SecretFieldInput = {
    value: null,
    hasValue: true,
    secretEdit: "keep",
    secretOriginal: null,
    replacing: false,
    revealed: false,
  };

  test.each<[string, Partial<SecretFieldInput>, Partial<ReturnType<typeof secretFieldView>>]>([
    ["a stored value not held shows the saved mask", {}, { savedMask: true, showReveal: false, showClear: true }],
    [
      "replacing shows an empty password input",
      { replacing: true },
      {
        savedMask: false,
        shownText: "",
        inputType: "password",
        showReveal: true,
      },
    ],
    ["a set value is shown masked", { value: "abc", secretEdit: "set" }, { savedMask: false, inputType: "password" }],
    ["revealed shows plain text", { value: "abc", secretEdit: "set", revealed: true }, { inputType: "text" }],
    [
      "a reference shows in plain without reveal",
      { value: "{{apiToken}}", secretEdit: "set", hasValue: false },
      {
        reference: true,
        inputType: "text",
        showReveal: false,
        showClear: false,
      },
    ],
    [
      "cleared shows empty with undo and no clear",
      { value: "", secretEdit: "clear" },
      {
        shownText: "",
        showUndo: true,
        showClear: false,
      },
    ],
    ["an earlier value held means no saved mask", { secretOriginal: "x", value: "x" }, { savedMask: false }],
  ])("%s", (_name, fields, expected) => {
    expect(secretFieldView({ ...base, ...fields })).toMatchObject(expected);
  });
});

describe("secret rows of the variable table", () => {
  const key = "env_1:0";

  test.each<[string, Variable, string | null, boolean, string]>([
    [
      "a secret row with an earlier value, even null, has edit state",
      variable("t", "v", { secret: true, secretOriginal: null }),
      null,
      true,
      "secret-field",
    ],
    ["a stored value has edit state", variable("t", null, { hasValue: true }), null, true, "secret-field"],
    ["any secretEdit has edit state", variable("t", "v", { secretEdit: "keep" }), null, true, "secret-field"],
    ["a secret row without edit state is masked", variable("t", "v", { secret: true }), null, true, "masked"],
    ["the revealed row is an input", variable("t", "v", { secret: true }), key, true, "input"],
    ["the trailing new row is an input", variable("", "", { secret: true }), null, false, "input"],
    ["a null value is an input", variable("t", null, { secret: true }), null, true, "input"],
    ["a plain row is an input", variable("t", "v"), null, true, "input"],
  ])("%s", (_name, row, revealed, existing, kind) => {
    expect(variableValueCell(row, key, revealed, existing).kind).toBe(kind);
  });

  test("the secret field of an unnamed row is labelled Value", () => {
    expect(variableValueCell(variable("", "v", { hasValue: true }), key, null, true)).toEqual({
      kind: "secret-field",
      label: "Value",
      placeholder: "{{secret}}",
    });
  });

  test("revealing one row hides any other; the revealed row offers to hide", () => {
    const row = variable("t", "v", { secret: true });
    expect(revealToggle(row, key, "env_1:3")).toEqual({ label: "Reveal secret", next: key });
    expect(revealToggle(row, key, key)).toEqual({ label: "Hide secret", next: null });
    expect(revealToggle(variable("t", "v"), key, null)).toBeNull();
  });

  test.each([
    ["a secret row with text sets", variable("t", "", { secret: true }), "abc", { value: "abc", secretEdit: "set" }],
    ["a secret row emptied keeps", variable("t", "v", { secret: true }), "", { value: "", secretEdit: "keep" }],
    ["a plain row stores the text only", variable("t", "v"), "abc", { value: "abc" }],
  ])("typing: %s", (_name, row, text, expected) => {
    const typed = typedIntoVariable(row, text);
    expect(typed).toMatchObject(expected);
    if (!row.secret) expect("secretEdit" in typed).toBe(false);
  });

  test.each<[string, Variable, boolean, Partial<Variable> | string]>([
    [
      "unticking a stored secret that is not held is refused",
      variable("t", null, { secret: true, hasValue: true, secretEdit: "keep" }),
      false,
      "Enter a new value to store this variable in the clear.",
    ],
    [
      "unticking after typing a new value is allowed",
      variable("t", null, { secret: true, hasValue: true, secretEdit: "set" }),
      false,
      {
        secret: false,
        secretEdit: "set",
        secretOriginal: null,
      },
    ],
    [
      "ticking an empty plain row keeps",
      variable("t", ""),
      true,
      { secret: true, secretEdit: "keep", secretOriginal: null },
    ],
    [
      "ticking a row with a value sets",
      variable("t", "v"),
      true,
      { secret: true, secretEdit: "set", secretOriginal: null },
    ],
    [
      "the earlier value is carried",
      variable("t", "v", { secret: true, secretOriginal: "o" }),
      false,
      {
        secret: false,
        secretEdit: "set",
        secretOriginal: "o",
      },
    ],
  ])("secret mark: %s", (_name, row, secret, expected) => {
    const result = toggleSecretMark(row, secret);
    if (typeof expected === "string") expect(result).toEqual({ ok: false, message: expected });
    else expect(result.ok && result.row).toMatchObject(expected);
  });

  test("an empty row ticked secret is from then on edited through the secret field", () => {
    const result = toggleSecretMark(variable("t", ""), true);
    expect(result.ok && variableValueCell(result.row, key, null, true).kind).toBe("secret-field");
  });

  test("unticking the revealed row ends its reveal; other rows and ticking leave it", () => {
    expect(revealedAfterMark(key, key, false)).toBeNull();
    expect(revealedAfterMark(key, "env_1:1", false)).toBe(key);
    expect(revealedAfterMark(key, key, true)).toBe(key);
  });

  test("checkbox labels", () => {
    expect(secretCheckboxLabel(variable("token", ""))).toBe("Secret token");
    expect(secretCheckboxLabel(variable("", ""))).toBe("Secret");
  });
});
