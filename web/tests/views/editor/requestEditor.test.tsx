// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import type { RequestEditorActions } from "../../../src/views/editor/RequestBar";
import { RequestEditor } from "../../../src/views/editor/RequestEditor";
import { blankDraft } from "../../../src/workbench/drafts";
import type { RequestDraft } from "../../../src/model/documents";
import { makeTab, type Tab } from "../../../src/workbench/state";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

function actions(): RequestEditorActions {
  return {
    patchDraft: vi.fn(),
    importCurl: vi.fn(),
    save: vi.fn(),
    send: vi.fn(),
    cancel: vi.fn(),
    sendAndDownload: vi.fn(),
    duplicateRequest: vi.fn(),
    setDeprecated: vi.fn(),
    setScript: vi.fn(),
    prepareScripts: vi.fn(),
    getNewToken: vi.fn(),
  };
}

function tabWith(draft: Partial<RequestDraft>, overrides: Partial<Tab> = {}): Tab {
  return makeTab("tab_1", { ...blankDraft("col_1", 1), ...draft }, overrides);
}

function renderEditor(tab: Tab | null, given = actions()) {
  render(
    <RequestEditor
      tab={tab}
      environment={null}
      collection={null}
      inherited={{ auth: { type: "none" }, source: { kind: "nowhere" } }}
      actions={given}
    />,
  );
  return given;
}

const tabName = (name: string) => screen.getByRole("tab", { name: new RegExp(`^${name}`) }).textContent;

describe("the request editor", () => {
  test("no active tab leaves the pane empty", () => {
    renderEditor(null);
    expect(screen.queryByRole("textbox", { name: "URL" })).toBeNull();
  });

  test("tab counts: enabled rows with a key, 1 for a body with content, none on Auth", () => {
    renderEditor(
      tabWith({
        params: [],
        headers: [
          { key: "X-A", value: "1", enabled: true },
          { key: "X-B", value: "2", enabled: false },
        ],
        body: { mode: "json", content: "{}" },
        auth: { type: "bearer", token: "t", hasValue: false, secretEdit: "set", secretOriginal: null },
      }),
    );
    expect(tabName("Params")).toBe("Params ");
    expect(tabName("Headers")).toBe("Headers 1");
    expect(tabName("Body")).toBe("Body 1");
    expect(tabName("Auth")).toBe("Auth");
  });

  test("a typed cURL command shows the hint and turns the send group off", () => {
    renderEditor(tabWith({ url: "curl https://h.test/" }));
    expect(screen.getByText("Looks like a cURL command. Press Enter to import.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Send" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Send options" }) as HTMLButtonElement).disabled).toBe(true);
  });

  test.each([
    ["idle: Send sends", {}, "Send", "send"],
    ["sending, before the pause: Send does nothing", { sending: true }, "Send", null],
    ["sending, after the pause: Cancel cancels", { sending: true, cancelReady: true }, "Cancel", "cancel"],
  ] as const)("%s", (_, state, label, called) => {
    const given = renderEditor(tabWith({ url: "http://h.test/" }, state));
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(given.send).toHaveBeenCalledTimes(called === "send" ? 1 : 0);
    expect(given.cancel).toHaveBeenCalledTimes(called === "cancel" ? 1 : 0);
  });

  test("the send options menu is off while sending", () => {
    renderEditor(tabWith({ url: "http://h.test/" }, { sending: true }));
    expect((screen.getByRole("button", { name: "Send options" }) as HTMLButtonElement).disabled).toBe(true);
  });

  test.each([
    ["a tab never saved", undefined, false, ["Code", "Mark as deprecated"]],
    ["a provisional id", "tmp_1", false, ["Code", "Mark as deprecated"]],
    ["a saved, deprecated request", "req_1", true, ["Code", "Duplicate request", "Unmark as deprecated"]],
  ])("the More menu for %s", (_, requestId, deprecated, items) => {
    const given = renderEditor(tabWith({ url: "", deprecated }, requestId ? { requestId } : {}));
    fireEvent.keyDown(screen.getByRole("button", { name: "More" }), { key: "Enter" });
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(items);
    fireEvent.click(screen.getByRole("menuitem", { name: items.at(-1) }));
    expect(given.setDeprecated).toHaveBeenCalledWith(!deprecated);
  });

  test("Code opens the snippet dialog on the cURL tab", () => {
    renderEditor(tabWith({ url: "http://h.test/" }));
    fireEvent.keyDown(screen.getByRole("button", { name: "More" }), { key: "Enter" });
    fireEvent.click(screen.getByRole("menuitem", { name: "Code" }));
    expect(screen.getByRole("dialog", { name: "Code" })).toBeTruthy();
    expect(screen.getByText("Secret values are shown as placeholders.")).toBeTruthy();
    expect(screen.getAllByRole("tab", { name: /cURL|fetch|axios|Python/ }).map((t) => t.textContent)).toEqual([
      "cURL",
      "fetch",
      "axios",
      "Python",
    ]);
    expect(screen.getByTestId("snippet").textContent).toBe("curl -g -X GET 'http://h.test/'");
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Python" }));
    expect(screen.getByTestId("snippet").textContent).toContain("import requests");
  });

  test("path variables the URL names are rows of their own under the params", () => {
    const given = renderEditor(
      tabWith({ url: "{{base}}/users/:id/files/{name}", pathVariables: [{ key: "id", value: "7", enabled: true }] }),
    );
    const table = screen.getByRole("table", { name: "Path variables" });
    const values = within(table).getAllByRole("textbox", { name: "Value" }) as HTMLInputElement[];
    expect(values.map((field) => field.value)).toEqual(["7", "", ""]);
    fireEvent.change(values[1] as HTMLInputElement, { target: { value: "a.txt" } });
    expect(given.patchDraft).toHaveBeenLastCalledWith({
      pathVariables: [
        { key: "id", value: "7", enabled: true },
        { key: "name", value: "a.txt", enabled: true },
      ],
    });
  });

  test("a URL without path variables shows no such table", () => {
    renderEditor(tabWith({ url: "https://h.test/a:b/{{id}}" }));
    expect(screen.queryByRole("table", { name: "Path variables" })).toBeNull();
  });

  test("typing in the URL field patches the url", () => {
    const given = renderEditor(tabWith({ url: "" }));
    fireEvent.change(screen.getByRole("textbox", { name: "URL" }), { target: { value: "h" } });
    expect(given.patchDraft).toHaveBeenCalledWith({ url: "h" });
  });
});

describe("references in the editor's fields", () => {
  test("Params, Headers and auth fields draw references as the URL does, with the same hover", () => {
    const environment = {
      id: "env_1",
      workspaceId: "guest",
      name: "Local",
      variables: [{ key: "user", value: "ada", enabled: true, secret: false }],
    };
    render(
      <RequestEditor
        tab={tabWith({
          params: [{ key: "q", value: "{{user}}", enabled: true }],
          headers: [{ key: "X-Who", value: "{{nobody}}", enabled: true }],
          auth: {
            type: "basic",
            username: "{{user}}",
            password: null,
            hasValue: false,
            secretEdit: "keep",
            secretOriginal: null,
          },
        })}
        environment={environment}
        collection={null}
        inherited={{ auth: { type: "none" }, source: { kind: "nowhere" } }}
        actions={actions()}
      />,
    );
    const chips = () =>
      [...document.querySelectorAll("[data-slot=template-mirror] [data-reference]")].map((chip) => [
        chip.textContent,
        chip.hasAttribute("data-missing"),
      ]);
    // The URL field and the params table's value cell.
    expect(chips()).toContainEqual(["{{user}}", false]);
    const value = screen.getAllByRole("textbox", { name: "Value" })[0] as HTMLInputElement;
    fireEvent.mouseMove(value, { clientX: 5 });
    expect(screen.getByRole("tooltip").textContent).toBe("ada");
    fireEvent.mouseDown(screen.getByRole("tab", { name: /^Headers/ }));
    expect(chips()).toContainEqual(["{{nobody}}", true]);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Auth" }));
    expect(screen.getByRole("textbox", { name: "Username" }).closest("[data-slot=template-field]")?.textContent).toBe(
      "{{user}}",
    );
  });
});
