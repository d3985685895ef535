// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, expect, test, vi } from "vitest";
import { CollectionVariablesDialog } from "../../../src/views/environments/CollectionVariablesDialog";
import { collection, variable } from "../../workbench/fixtures";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

function show() {
  const onSave = vi.fn();
  const onClose = vi.fn();
  const shop = collection("col_1", { name: "Shop", variables: [variable("base", "https://h")] });
  render(
    <CollectionVariablesDialog
      collection={shop}
      revealedSecret={null}
      onReveal={() => undefined}
      onSave={onSave}
      onClose={onClose}
    />,
  );
  const dialog = screen.getByRole("dialog", { name: "Shop variables" });
  fireEvent.change(within(dialog).getAllByRole("textbox", { name: "Key" })[1] as HTMLElement, {
    target: { value: "token" },
  });
  return { dialog, onSave, onClose, shop };
}

test("Cancel closes without saving and leaves the collection's variables as they were", () => {
  const { dialog, onSave, onClose, shop } = show();
  expect(
    within(dialog).getByText("Collection variables apply when the environment does not override them."),
  ).toBeTruthy();
  fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
  expect(onSave).not.toHaveBeenCalled();
  expect(onClose).toHaveBeenCalled();
  expect(shop.variables).toEqual([variable("base", "https://h")]);
});

test("Save hands over the edited copy and closes", () => {
  const { dialog, onSave, onClose } = show();
  fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
  expect(onSave).toHaveBeenCalledWith("col_1", [variable("base", "https://h"), variable("token", "")]);
  expect(onClose).toHaveBeenCalled();
});
