import { expect, test } from "vitest";
import { EMPTY_VARIABLE, withRow } from "../../../src/views/environments/variableRows";
import { variable } from "../../workbench/fixtures";

test("an edit of the empty row appends, an edit of a row replaces it, the old list stays", () => {
  const rows = [variable("a", "1"), variable("b", "2")];
  expect(withRow(rows, 2, { ...EMPTY_VARIABLE, key: "c" }).map((row) => row.key)).toEqual(["a", "b", "c"]);
  expect(withRow(rows, 0, variable("z", "1")).map((row) => row.key)).toEqual(["z", "b"]);
  expect(rows.map((row) => row.key)).toEqual(["a", "b"]);
});
