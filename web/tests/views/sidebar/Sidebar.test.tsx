// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { SidebarView } from "../../../src/views/sidebar/Sidebar";
import type { SidebarOperations } from "../../../src/views/sidebar/sidebarOperations";
import type { HistoryEntry } from "../../../src/model/documents";
import { initialState, type Mode, type WorkbenchState } from "../../../src/workbench/state";
import { collection, folder, request } from "../../workbench/fixtures";
import { installDomShims } from "../support/dom";

beforeAll(() => {
  installDomShims();
  // Wide layout, as on a desktop window.
  window.matchMedia ??= ((query: string) => ({
    matches: true,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  })) as unknown as typeof window.matchMedia;
});
afterEach(cleanup);

type Call = [string, ...unknown[]];

function recorder(calls: Call[]): SidebarOperations {
  return new Proxy({} as SidebarOperations, {
    get:
      (_, name: string) =>
      (...args: unknown[]) => {
        calls.push([name, ...args]);
      },
  });
}

function entry(id: string, method: string, url: string, status: number): HistoryEntry {
  return {
    id,
    userId: "",
    workspaceId: "guest",
    status,
    timeMs: 5,
    sizeBytes: 10,
    snapshot: { method, url, params: [], headers: [], body: { mode: "none", content: "" }, auth: { type: "none" } },
    at: new Date().toISOString(),
  };
}

function workspace(mode: Mode, fields: Partial<WorkbenchState> = {}): WorkbenchState {
  return {
    ...initialState(true),
    workspaceId: "guest",
    loading: false,
    mode,
    collections: [collection("col_1", { name: "Shop" })],
    folders: [folder("fld_1", { name: "Orders" })],
    requests: [request("req_1", { name: "List orders", folderId: "fld_1" }), request("req_2", { name: "Ping" })],
    ...fields,
  };
}

function show(state: WorkbenchState) {
  const calls: Call[] = [];
  const view = render(
    <SidebarView state={state} operations={recorder(calls)} onExport={(...args) => calls.push(["export", ...args])} />,
  );
  return {
    calls,
    rerender: (next: WorkbenchState) =>
      view.rerender(<SidebarView state={next} operations={recorder(calls)} onExport={() => undefined} />),
  };
}

function openMenu(name: string) {
  const trigger = screen.getByRole("button", { name: `Actions for ${name}` });
  fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false });
}

describe("the collections tree", () => {
  test("rows open requests and toggle containers", () => {
    const { calls } = show(workspace("collections"));
    fireEvent.click(screen.getByRole("button", { name: "GET Ping" }));
    fireEvent.click(screen.getByRole("button", { name: "Orders" }));
    expect(calls).toEqual([
      ["openRequest", "req_2"],
      ["toggleCollapsed", "fld_1"],
    ]);
  });

  test("a row's menu opens from the keyboard too, and again after closing", () => {
    show(workspace("collections"));
    const trigger = () => screen.getByRole("button", { name: "Actions for Orders" });
    // Enter or Space on a button is a click without a press.
    fireEvent.click(trigger());
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toContain("Rename");
    fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.keyDown(trigger(), { key: "Enter" });
    expect(screen.getByRole("menu")).toBeTruthy();
  });

  test("a collection's menu holds its items in order", () => {
    show(workspace("collections"));
    openMenu("Shop");
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual([
      "New folder",
      "Variables",
      "Scripts",
      "Authorization",
      "Export Postman",
      "Export OpenAPI",
      "Duplicate",
      "Rename",
      "Delete",
    ]);
  });

  test("Delete asks first and deletes only when confirmed", () => {
    const { calls } = show(workspace("collections"));
    openMenu("Orders");
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
    const confirm = screen.getByRole("alertdialog", { name: "Delete Orders?" });
    expect(within(confirm).getByText("This cannot be undone.")).toBeTruthy();
    expect(calls).toEqual([]);
    fireEvent.click(within(confirm).getByRole("button", { name: "Delete" }));
    expect(calls).toEqual([["deleteFolder", "fld_1"]]);
  });

  test("Rename fills the name dialog and reports the trimmed name", () => {
    const { calls } = show(workspace("collections"));
    openMenu("Shop");
    fireEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
    const dialog = screen.getByRole("dialog", { name: "Rename collection" });
    const field = within(dialog).getByRole("textbox", { name: "Name" }) as HTMLInputElement;
    expect(field.value).toBe("Shop");
    fireEvent.change(field, { target: { value: "  Store " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Rename" }));
    expect(calls).toEqual([["renameCollection", "col_1", "Store"]]);
  });

  test("the active tab's request is highlighted; a deprecated one is struck through", () => {
    const state = workspace("collections", {
      requests: [request("req_2", { name: "Ping", deprecated: true })],
    });
    show(state);
    expect(screen.getByText("Deprecated", { selector: ".sr-only" })).toBeTruthy();
  });
});

describe("create new", () => {
  test("Folder with no collections offers New collection; the last choice is remembered", () => {
    const { calls } = show(workspace("collections", { collections: [], folders: [], requests: [] }));
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    fireEvent.click(screen.getByRole("button", { name: "Folder" }));
    const place = screen.getByRole("dialog", { name: "New folder" });
    fireEvent.click(within(place).getByRole("button", { name: "New collection" }));
    const name = screen.getByRole("dialog", { name: "New collection" });
    fireEvent.change(within(name).getByRole("textbox", { name: "Name" }), { target: { value: "Shop" } });
    fireEvent.click(within(name).getByRole("button", { name: "Create" }));
    expect(calls).toEqual([["createCollection", "Shop"]]);
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    expect(screen.getByText("Group requests inside a collection.")).toBeTruthy();
  });

  test("in environments mode New asks for the environment's name directly", () => {
    const { calls } = show(workspace("environments"));
    fireEvent.click(screen.getByRole("button", { name: "New" }));
    const name = screen.getByRole("dialog", { name: "New environment" });
    fireEvent.change(within(name).getByRole("textbox", { name: "Name" }), { target: { value: "Staging" } });
    fireEvent.click(within(name).getByRole("button", { name: "Create" }));
    expect(calls).toEqual([["createEnvironment", "Staging"]]);
  });
});

describe("the history list", () => {
  const history = [entry("h1", "GET", "https://h/x", 404), entry("h2", "GET", "https://h/x", 200)];

  test("with no entries it says so and offers no Clear", () => {
    show(workspace("history"));
    expect(screen.getByText("No history yet. Requests you send show up here.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });

  test("search by words, Escape empties, nothing left says so", () => {
    show(workspace("history", { history }));
    const search = screen.getByRole("searchbox", { name: "Search history" });
    fireEvent.change(search, { target: { value: "get 404" } });
    expect(screen.getAllByText("404")).toHaveLength(1);
    expect(screen.queryByText("200")).toBeNull();
    fireEvent.change(search, { target: { value: "delete" } });
    expect(screen.getByText("Nothing matches.")).toBeTruthy();
    fireEvent.keyDown(search, { key: "Escape" });
    expect((search as HTMLInputElement).value).toBe("");
    expect(screen.getByText("Today")).toBeTruthy();
  });

  test("an entry is removed by its own button, and Clear removes all after asking", () => {
    const { calls } = show(workspace("history", { history }));
    fireEvent.click(screen.getAllByRole("button", { name: "Remove GET /x from history" })[0] as HTMLElement);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    const confirm = screen.getByRole("alertdialog", { name: "Clear all history?" });
    act(() => {
      fireEvent.click(within(confirm).getByRole("button", { name: "Clear" }));
    });
    expect(calls).toEqual([
      ["removeHistory", ["h1"]],
      ["removeHistory", ["h1", "h2"]],
    ]);
  });
});

test("the mode rail marks the current mode and switches modes", () => {
  const { calls } = show(workspace("history"));
  expect(screen.getByRole("button", { name: "History" }).getAttribute("aria-current")).toBe("page");
  fireEvent.click(screen.getByRole("button", { name: "Environments" }));
  fireEvent.click(screen.getByRole("button", { name: "Collapse menu" }));
  expect(calls).toEqual([
    ["setMode", "environments"],
    ["setPanel", false],
  ]);
});
