// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { editedRows, RowTable } from "../../../src/views/editor/RowTable";
import type { KeyValueRow } from "../../../src/model/documents";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

function Harness({ initial, seen }: { initial: KeyValueRow[]; seen: KeyValueRow[][] }) {
  const [rows, setRows] = useState(initial);
  return (
    <RowTable
      label="Headers"
      rows={rows}
      onChange={(next) => {
        seen.push(next);
        setRows(next);
      }}
    />
  );
}

const lines = () =>
  within(screen.getByRole("table", { name: "Headers" }))
    .getAllByRole("row")
    .slice(1);

describe("the row table", () => {
  test("always ends with one empty line; typing into it adds an enabled row and a new empty line", () => {
    const seen: KeyValueRow[][] = [];
    render(<Harness initial={[]} seen={seen} />);
    expect(lines()).toHaveLength(1);
    const [key] = screen.getAllByRole("textbox", { name: "Key" });
    if (!key) throw new Error("no key field");
    key.focus();
    fireEvent.change(key, { target: { value: "X-A" } });
    expect(seen.at(-1)).toEqual([{ key: "X-A", value: "", enabled: true }]);
    expect(lines()).toHaveLength(2);
    // The field typed into is now the row's own field and keeps the focus.
    expect(document.activeElement).toBe(key);
    expect(screen.getByRole("checkbox", { name: "Enable X-A" })).toBeTruthy();
    expect(screen.getByRole("checkbox", { name: "Enable row" })).toBeTruthy();
  });

  test("editing a row replaces it and passes the whole list; a disabled row is faded", () => {
    const seen: KeyValueRow[][] = [];
    const rows: KeyValueRow[] = [
      { key: "a", value: "1", enabled: true },
      { key: "b", value: "2", enabled: false, description: "d" },
    ];
    render(<Harness initial={rows} seen={seen} />);
    const values = screen.getAllByRole("textbox", { name: "Value" });
    fireEvent.change(values[1] as HTMLElement, { target: { value: "22" } });
    expect(seen.at(-1)).toEqual([rows[0], { ...rows[1], value: "22" }]);
    expect(lines()[1]?.getAttribute("data-disabled")).toBe("true");
    fireEvent.click(screen.getByRole("checkbox", { name: "Enable b" }));
    expect(seen.at(-1)?.[1]?.enabled).toBe(true);
  });

  test("key and value show their full text as a tooltip", () => {
    render(<Harness initial={[{ key: "Authorization-Long", value: "Bearer abc", enabled: true }]} seen={[]} />);
    expect(screen.getAllByRole("textbox", { name: "Value" })[0]?.getAttribute("title")).toBe("Bearer abc");
  });

  test("a description longer than 1000 characters is cut", () => {
    const seen: KeyValueRow[][] = [];
    render(<Harness initial={[{ key: "a", value: "", enabled: true }]} seen={seen} />);
    const [description] = screen.getAllByRole("textbox", { name: "Description" });
    fireEvent.change(description as HTMLElement, { target: { value: "x".repeat(1500) } });
    expect(seen.at(-1)?.[0]?.description).toHaveLength(1000);
  });

  test.each([
    ["a row in the list", 0, { value: "v" }, [{ key: "a", value: "v", enabled: true }]],
    [
      "the empty last line",
      1,
      { key: "b" },
      [
        { key: "a", value: "", enabled: true },
        { key: "b", value: "", enabled: true },
      ],
    ],
  ])("editing %s", (_, index, change, expected) => {
    expect(editedRows([{ key: "a", value: "", enabled: true }], index, change)).toEqual(expected);
  });
});
