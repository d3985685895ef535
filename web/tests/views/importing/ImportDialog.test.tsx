// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import type { ImportResult } from "../../../src/model/importResult";
import { ImportDialogView } from "../../../src/views/importing/ImportDialog";
import { type ImportActions, PREVIEW_DELAY_MS } from "../../../src/views/importing/useImportPreview";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function result(name: string, fields: Partial<ImportResult> = {}): ImportResult {
  return {
    format: "postman",
    label: "Postman collection v2.1",
    imported: 3,
    total: 3,
    failures: [],
    counts: { requests: 2, folders: 0, variables: 0, environments: 0, history: 0, secrets: [], collections: [name] },
    dryRun: true,
    collections: [],
    folders: [],
    requests: [],
    environments: [],
    history: [],
    ...fields,
  };
}

/** A preview whose answers the test hands out one by one, in any order. */
function controlledPreviews() {
  const waiting: Array<{ text: string; resolve: (answer: ImportResult) => void; reject: (error: Error) => void }> = [];
  const preview = (text: string) =>
    new Promise<ImportResult>((resolve, reject) => {
      waiting.push({ text, resolve, reject });
    });
  return { waiting, preview };
}

function show(preview: ImportActions["preview"], apply = vi.fn(async () => result("Applied"))) {
  render(<ImportDialogView open onOpenChange={() => undefined} workspaceId="guest" preview={preview} apply={apply} />);
  return { paste: screen.getByRole("textbox", { name: "Paste" }), apply };
}

describe("the import preview", () => {
  test("starts 300 ms after the last change, once", async () => {
    vi.useFakeTimers();
    const { waiting, preview } = controlledPreviews();
    const { paste } = show(preview);
    fireEvent.change(paste, { target: { value: "curl a" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS - 1));
    fireEvent.change(paste, { target: { value: "curl ab" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS - 1));
    expect(waiting).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    expect(waiting.map((call) => call.text)).toEqual(["curl ab"]);
    expect(screen.getByText("Checking this import…")).toBeTruthy();
  });

  test("an answer for an older preview is dropped", async () => {
    vi.useFakeTimers();
    const { waiting, preview } = controlledPreviews();
    const { paste } = show(preview);
    fireEvent.change(paste, { target: { value: "first" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS));
    fireEvent.change(paste, { target: { value: "second" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS));
    await act(async () => waiting[1]?.resolve(result("Newer")));
    await act(async () => waiting[0]?.resolve(result("Older")));
    expect(screen.getByText("2 requests in Newer")).toBeTruthy();
    expect(screen.queryByText("2 requests in Older")).toBeNull();
  });

  test("a blank text clears the preview at once; a refusal shows its message", async () => {
    vi.useFakeTimers();
    const { waiting, preview } = controlledPreviews();
    const { paste } = show(preview);
    fireEvent.change(paste, { target: { value: "x" } });
    act(() => vi.advanceTimersByTime(PREVIEW_DELAY_MS));
    await act(async () => waiting[0]?.reject(new Error("This is not a Postman collection or a cURL command.")));
    expect(screen.getByText("This is not a Postman collection or a cURL command.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Import" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(paste, { target: { value: "   " } });
    expect(screen.queryByText("This is not a Postman collection or a cURL command.")).toBeNull();
  });

  test("Import applies the text and shows what was imported", async () => {
    const { waiting, preview } = controlledPreviews();
    const apply = vi.fn(async () =>
      result("Shop", {
        imported: 4,
        total: 5,
        failures: [{ name: "Login", reason: "This auth type is not imported." }],
      }),
    );
    const { paste } = show(preview, apply);
    fireEvent.change(paste, { target: { value: "{}" } });
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    await act(async () => waiting[0]?.resolve(result("Shop")));
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Import" }));
    });
    expect(apply).toHaveBeenCalledWith("{}", { includeCookies: false });
    expect(screen.getByText("Imported 4 of 5.")).toBeTruthy();
    expect(screen.getByText("Login: This auth type is not imported.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Done" })).toBeTruthy();
  });

  test("a file over 10 MB is taken without being read", async () => {
    const { waiting, preview } = controlledPreviews();
    show(preview);
    const file = new File(["x"], "huge.json", { type: "application/json" });
    Object.defineProperty(file, "size", { value: 10_485_761 });
    const read = vi.spyOn(file, "text");
    fireEvent.change(screen.getByTestId("import-file"), { target: { files: [file] } });
    expect(screen.getByText("huge.json")).toBeTruthy();
    expect(screen.getByText("10.0 MB")).toBeTruthy();
    expect(screen.getByText("Import is larger than 10 MB.")).toBeTruthy();
    expect(read).not.toHaveBeenCalled();
    expect(waiting).toHaveLength(0);
  });

  test("the preview names what was read; a HAR preview offers its cookies and follows the choice", async () => {
    const { waiting, preview } = controlledPreviews();
    const calls: unknown[] = [];
    show((text, options) => {
      calls.push(options);
      return preview(text);
    });
    fireEvent.change(screen.getByRole("textbox", { name: "Paste" }), { target: { value: "{}" } });
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    await act(async () =>
      waiting[0]?.resolve(
        result("Recorded", {
          format: "har",
          label: "HAR 1.2 · 3 entries",
          counts: {
            requests: 3,
            folders: 1,
            variables: 0,
            environments: 0,
            history: 3,
            secrets: [],
            collections: ["Recorded"],
          },
        }),
      ),
    );
    expect(screen.getByText("HAR 1.2 · 3 entries")).toBeTruthy();
    expect(screen.getByText("3 requests, 1 folder in Recorded; 3 recorded responses in the history")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("checkbox", { name: "Include cookies" }));
    });
    expect(calls).toEqual([{ includeCookies: false }, { includeCookies: true }]);
  });

  test("a file that is not UTF-8 is not taken", async () => {
    const { waiting, preview } = controlledPreviews();
    show(preview);
    const file = new File([new Uint8Array([0x7b, 0xff, 0xfe, 0x7d])], "latin.json", { type: "application/json" });
    fireEvent.change(screen.getByTestId("import-file"), { target: { files: [file] } });
    await vi.waitFor(() => expect(screen.getByText("This file is not UTF-8 text.")).toBeTruthy());
    expect(screen.queryByText("latin.json")).toBeNull();
    expect(waiting).toHaveLength(0);
  });

  test("closing from outside drops the text and an answer still on its way", async () => {
    const { waiting, preview } = controlledPreviews();
    const apply = vi.fn(async () => result("Applied"));
    const view = render(
      <ImportDialogView open onOpenChange={() => undefined} workspaceId="guest" preview={preview} apply={apply} />,
    );
    fireEvent.change(screen.getByRole("textbox", { name: "Paste" }), { target: { value: "{}" } });
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    view.rerender(
      <ImportDialogView
        open={false}
        onOpenChange={() => undefined}
        workspaceId="guest"
        preview={preview}
        apply={apply}
      />,
    );
    await act(async () => waiting[0]?.resolve(result("Late")));
    view.rerender(
      <ImportDialogView open onOpenChange={() => undefined} workspaceId="guest" preview={preview} apply={apply} />,
    );
    expect((screen.getByRole("textbox", { name: "Paste" }) as HTMLTextAreaElement).value).toBe("");
    expect(screen.queryByText("2 requests in Late")).toBeNull();
  });
});
