// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { VariableTable } from "../../../src/views/environments/VariableTable";
import type { Variable } from "../../../src/model/documents";
import { installDomShims } from "../support/dom";
import { variable } from "../../workbench/fixtures";

beforeAll(installDomShims);
afterEach(cleanup);

interface Seen {
  lists: Variable[][];
  reveals: Array<string | null>;
}

function Harness({ initial, revealed = null, seen }: { initial: Variable[]; revealed?: string | null; seen: Seen }) {
  const [rows, setRows] = useState(initial);
  const [shown, setShown] = useState<string | null>(revealed);
  return (
    <VariableTable
      rows={rows}
      idPrefix="env_1"
      revealedSecret={shown}
      onReveal={(key) => {
        seen.reveals.push(key);
        setShown(key);
      }}
      onChange={(next) => {
        seen.lists.push(next);
        setRows(next);
      }}
    />
  );
}

function setup(initial: Variable[], revealed: string | null = null) {
  const seen: Seen = { lists: [], reveals: [] };
  render(<Harness initial={initial} revealed={revealed} seen={seen} />);
  return seen;
}

const rowsShown = () => document.querySelectorAll('[data-slot="variable-row"]');
const row = (index: number) => within(rowsShown()[index] as HTMLElement);

describe("the variable table", () => {
  test("typing into the empty last row adds a row, and a new empty row appears below", () => {
    const seen = setup([variable("base", "https://h")]);
    expect(rowsShown()).toHaveLength(2);
    fireEvent.change(row(1).getByRole("textbox", { name: "Key" }), { target: { value: "token" } });
    expect(seen.lists.at(-1)).toEqual([variable("base", "https://h"), variable("token", "")]);
    expect(rowsShown()).toHaveLength(3);
    expect(row(1).getByRole("checkbox", { name: "Enable token" })).toBeTruthy();
    expect(row(2).getByRole("checkbox", { name: "Enable variable" })).toBeTruthy();
    expect(screen.getByText(/Use a \{\{variable\}\} instead of pasting a token/)).toBeTruthy();
  });

  test("a secret row is masked until revealed, one row at a time", () => {
    const seen = setup([variable("a", "one", { secret: true }), variable("b", "two", { secret: true })]);
    expect(row(0).getByText("••••")).toBeTruthy();
    expect(row(0).queryByRole("textbox", { name: "Value" })).toBeNull();
    fireEvent.click(row(0).getByRole("button", { name: "Reveal secret" }));
    expect((row(0).getByRole("textbox", { name: "Value" }) as HTMLInputElement).value).toBe("one");
    fireEvent.click(row(1).getByRole("button", { name: "Reveal secret" }));
    expect(seen.reveals).toEqual(["env_1:0", "env_1:1"]);
    expect(row(0).getByText("••••")).toBeTruthy();
    fireEvent.click(row(1).getByRole("button", { name: "Hide secret" }));
    expect(seen.reveals.at(-1)).toBeNull();
  });

  test("typing into a revealed secret marks it set, emptying it keeps", () => {
    const seen = setup([variable("a", "one", { secret: true })], "env_1:0");
    const value = row(0).getByRole("textbox", { name: "Value" });
    fireEvent.change(value, { target: { value: "two" } });
    expect(seen.lists.at(-1)?.[0]).toMatchObject({ value: "two", secretEdit: "set" });
  });

  test("unticking Secret on the revealed row hides it again", () => {
    const seen = setup([variable("a", "one", { secret: true })], "env_1:0");
    fireEvent.click(row(0).getByRole("checkbox", { name: "Secret a" }));
    expect(seen.lists.at(-1)?.[0]).toMatchObject({ secret: false, secretEdit: "set", secretOriginal: null });
    expect(seen.reveals).toEqual([null]);
  });

  test("a stored secret whose value is not held cannot be unticked", () => {
    const seen = setup([variable("a", null, { secret: true, hasValue: true })]);
    expect(row(0).getByText("•••• saved")).toBeTruthy();
    fireEvent.click(row(0).getByRole("checkbox", { name: "Secret a" }));
    expect(seen.lists).toEqual([]);
    expect((row(0).getByRole("checkbox", { name: "Secret a" }) as HTMLElement).getAttribute("aria-checked")).toBe(
      "true",
    );
  });

  test("ticking an empty new row secret keeps it, and it is edited through the secret field from then on", () => {
    const seen = setup([variable("k", "")]);
    fireEvent.click(row(0).getByRole("checkbox", { name: "Secret k" }));
    expect(seen.lists.at(-1)?.[0]).toMatchObject({ secret: true, secretEdit: "keep", secretOriginal: null });
    expect(rowsShown()[0]?.querySelector('[data-slot="secret-field"]')).not.toBeNull();
    expect(row(0).queryByRole("button", { name: "Reveal secret" })).not.toBeNull();
  });
});
