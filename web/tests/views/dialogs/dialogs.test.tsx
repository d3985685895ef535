// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { CreateNewDialog } from "../../../src/views/dialogs/CreateNewDialog";
import type { CreateChoice } from "../../../src/views/dialogs/createChoices";
import { FolderPlaceDialog } from "../../../src/views/dialogs/FolderPlaceDialog";
import { NameDialog } from "../../../src/views/dialogs/NameDialog";
import type { PlaceChoice } from "../../../src/views/dialogs/PlacePicker";
import { SaveRequestDialogView } from "../../../src/views/dialogs/SaveRequestDialog";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

describe("the name dialog", () => {
  function renderName(initialValue = "") {
    const names: string[] = [];
    render(
      <NameDialog
        open
        title="New collection"
        initialValue={initialValue}
        confirmLabel="Create"
        onConfirm={(name) => names.push(name)}
        onOpenChange={() => undefined}
      />,
    );
    return names;
  }

  test.each([
    ["   ", []],
    [" Shop ", ["Shop"]],
  ])("submitting %j reports %j", (typed, expected) => {
    const names = renderName();
    const field = screen.getByRole("textbox", { name: "Name" });
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(names).toEqual(expected);
    expect(screen.getByRole("dialog", { name: "New collection" })).toBeTruthy();
  });

  test("the field starts with the initial value and has the focus", () => {
    renderName("Old name");
    const field = screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement;
    expect(field.value).toBe("Old name");
    expect(document.activeElement).toBe(field);
  });
});

function CreateHarness({ chosen }: { chosen: CreateChoice[] }) {
  const [highlighted, setHighlighted] = useState<CreateChoice>("request");
  return (
    <CreateNewDialog
      open
      highlighted={highlighted}
      onHighlight={setHighlighted}
      onChoose={(choice) => chosen.push(choice)}
      onOpenChange={() => undefined}
    />
  );
}

describe("create new", () => {
  test("arrows move between the four choices, wrapping, and the footer follows", () => {
    render(<CreateHarness chosen={[]} />);
    const request = screen.getByRole("button", { name: "Request" });
    expect(document.activeElement).toBe(request);
    expect(screen.getByText("Send an HTTP request, such as GET or POST, and read the response.")).toBeTruthy();
    fireEvent.keyDown(request, { key: "ArrowLeft" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Environment" }));
    expect(
      screen.getByText("Switch values such as the address or a key, for example between local and live."),
    ).toBeTruthy();
    fireEvent.keyDown(document.activeElement as Element, { key: "ArrowRight" });
    fireEvent.keyDown(document.activeElement as Element, { key: "ArrowRight" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Collection" }));
    expect(screen.getByText("Keep related requests together, with variables they share.")).toBeTruthy();
  });

  test("pointing at a choice highlights it and a click chooses it", () => {
    const chosen: CreateChoice[] = [];
    render(<CreateHarness chosen={chosen} />);
    const folder = screen.getByRole("button", { name: "Folder" });
    fireEvent.pointerEnter(folder);
    expect(screen.getByText("Group requests inside a collection.")).toBeTruthy();
    fireEvent.click(folder);
    expect(chosen).toEqual(["folder"]);
  });
});

describe("the folder-place dialog", () => {
  test("lists the collections to choose from", () => {
    const chosen: string[] = [];
    render(
      <FolderPlaceDialog
        open
        collections={[
          { id: "c1", name: "Shop" },
          { id: "c2", name: "Admin" },
        ]}
        onChoose={(id) => chosen.push(id)}
        onNewCollection={() => undefined}
        onOpenChange={() => undefined}
      />,
    );
    expect(screen.getByText("Choose the collection for the new folder.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Admin" }));
    expect(chosen).toEqual(["c2"]);
  });

  test("without collections offers to make one first", () => {
    let asked = 0;
    render(
      <FolderPlaceDialog
        open
        collections={[]}
        onChoose={() => undefined}
        onNewCollection={() => {
          asked += 1;
        }}
        onOpenChange={() => undefined}
      />,
    );
    expect(screen.getByText("Create a collection first, then add a folder to it.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "New collection" }));
    expect(asked).toBe(1);
  });
});

describe("the save dialog", () => {
  function renderSave(collections: Array<{ id: string; name: string }>) {
    const saved: Array<[string, PlaceChoice]> = [];
    render(
      <SaveRequestDialogView
        open
        name="Untitled"
        collections={collections}
        onSave={(name, place) => saved.push([name, place])}
        onOpenChange={() => undefined}
      />,
    );
    return saved;
  }
  const save = () => fireEvent.click(screen.getByRole("button", { name: "Save" }));

  test("with no collection it offers a new one, and needs its name", () => {
    const saved = renderSave([]);
    expect(screen.getByRole("dialog", { name: "Save request" })).toBeTruthy();
    expect((screen.getByRole("radio", { name: "New collection" }) as HTMLInputElement).checked).toBe(true);
    save();
    expect(saved).toEqual([]);
    fireEvent.change(screen.getByRole("textbox", { name: "Collection name" }), { target: { value: " Shop " } });
    fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: " List orders " } });
    save();
    expect(saved).toEqual([["List orders", { kind: "new-collection", name: " Shop " }]]);
  });

  test("with collections the first is chosen; another or a new one can be", () => {
    const saved = renderSave([
      { id: "c1", name: "First" },
      { id: "c2", name: "Second" },
    ]);
    expect((screen.getByRole("radio", { name: "First" }) as HTMLInputElement).checked).toBe(true);
    expect(screen.queryByRole("textbox", { name: "Collection name" })).toBeNull();
    save();
    fireEvent.click(screen.getByRole("radio", { name: "Second" }));
    save();
    expect(saved).toEqual([
      ["Untitled", { kind: "collection", collectionId: "c1" }],
      ["Untitled", { kind: "collection", collectionId: "c2" }],
    ]);
    fireEvent.click(screen.getByRole("radio", { name: "New collection" }));
    expect(screen.getByRole("textbox", { name: "Collection name" })).toBeTruthy();
  });
});
