// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { CreateNewDialog } from "../../../src/views/dialogs/CreateNewDialog";
import type { CreateChoice } from "../../../src/views/dialogs/createChoices";
import { FolderPlaceDialog } from "../../../src/views/dialogs/FolderPlaceDialog";
import { NameDialog } from "../../../src/views/dialogs/NameDialog";
import type { PlaceRow } from "../../../src/views/dialogs/PlacePicker";
import type { Place } from "../../../src/workbench/places";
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
  test("arrows move between the choices, wrapping, and the footer follows", () => {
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
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "WebSocket" }));
    expect(screen.getByText("Connect to a WebSocket server, send messages and watch what comes back.")).toBeTruthy();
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

const ROWS: PlaceRow[] = [
  { kind: "collection", id: "c1", name: "First", depth: 0, collectionId: "c1" },
  { kind: "folder", id: "f1", name: "Orders", depth: 1, collectionId: "c1" },
  { kind: "collection", id: "c2", name: "Second", depth: 0, collectionId: "c2" },
];

function SaveHarness({ saved, initialRows }: { saved: Array<[string, Place]>; initialRows: PlaceRow[] }) {
  const [rows, setRows] = useState(initialRows);
  return (
    <SaveRequestDialogView
      open
      name="GET /users"
      rows={rows}
      initialPlace={{ collectionId: "c1", folderId: "f1" }}
      onSave={(name, place) => saved.push([name, place])}
      onOpenChange={() => undefined}
      onNewCollection={(name) => {
        setRows((before) => [...before, { kind: "collection", id: "c9", name, depth: 0, collectionId: "c9" }]);
        return { collectionId: "c9", folderId: null };
      }}
      onNewFolder={(inside, name) => {
        const row: PlaceRow = { kind: "folder", id: "f9", name, depth: 1, collectionId: inside.collectionId };
        setRows((before) => [...before, row]);
        return { collectionId: inside.collectionId, folderId: "f9" };
      }}
    />
  );
}

describe("the save dialog", () => {
  const save = () => fireEvent.click(screen.getByRole("button", { name: "Save" }));
  const option = (name: string) => screen.getByRole("option", { name });

  test("starts from the draft's title and place; a folder or another collection can be chosen, by keys too", () => {
    const saved: Array<[string, Place]> = [];
    render(<SaveHarness saved={saved} initialRows={ROWS} />);
    expect((screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement).value).toBe("GET /users");
    expect(option("Orders").getAttribute("aria-selected")).toBe("true");
    save();
    fireEvent.keyDown(screen.getByRole("listbox"), { key: "ArrowDown" });
    expect(option("Second").getAttribute("aria-selected")).toBe("true");
    save();
    fireEvent.click(option("First"));
    save();
    expect(saved).toEqual([
      ["GET /users", { collectionId: "c1", folderId: "f1" }],
      ["GET /users", { collectionId: "c2", folderId: null }],
      ["GET /users", { collectionId: "c1", folderId: null }],
    ]);
  });

  test("with no collection Save waits for a new one; Enter in its name makes it without saving", () => {
    const saved: Array<[string, Place]> = [];
    render(<SaveHarness saved={saved} initialRows={[]} />);
    expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "New collection" }));
    const field = screen.getByRole("textbox", { name: "New collection name" });
    fireEvent.change(field, { target: { value: "Shop" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(saved).toEqual([]);
    expect(option("Shop").getAttribute("aria-selected")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "New folder" }));
    const folderField = screen.getByRole("textbox", { name: "New folder name" });
    fireEvent.change(folderField, { target: { value: "Carts" } });
    fireEvent.keyDown(folderField, { key: "Enter" });
    save();
    expect(saved).toEqual([["GET /users", { collectionId: "c9", folderId: "f9" }]]);
  });
});
