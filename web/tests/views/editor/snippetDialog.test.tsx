// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { SnippetDialog } from "../../../src/views/editor/SnippetDialog";
import type { SnippetRequest } from "../../../src/views/editor/SnippetDialog";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const request: SnippetRequest = {
  method: "GET",
  url: "{{base}}/a",
  params: [],
  headers: [{ key: "Cookie", value: "c=1", enabled: true }],
  body: { mode: "none", content: "" },
  auth: { type: "bearer", token: "{{tok}}", hasValue: false, secretEdit: "set", secretOriginal: null },
};

describe("the code dialog", () => {
  test("fills variables, keeps secrets as placeholders, and Copy reads Copied for 1500 ms", async () => {
    vi.useFakeTimers();
    const copied: string[] = [];
    render(
      <SnippetDialog
        open
        onOpenChange={() => undefined}
        target="curl"
        onTargetChange={() => undefined}
        request={request}
        variables={[
          { key: "base", value: "https://h.test", enabled: true, secret: false },
          { key: "tok", value: "hidden", enabled: true, secret: true },
        ]}
        writeClipboard={(text) => {
          copied.push(text);
          return Promise.resolve();
        }}
      />,
    );
    const snippet = screen.getByTestId("snippet").textContent ?? "";
    expect(snippet).toBe("curl -g -X GET 'https://h.test/a' \\\n  -H 'Authorization: Bearer <SECRET:tok>'");
    expect(snippet).not.toContain("hidden");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    });
    expect(copied).toEqual([snippet]);
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1499));
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
  });
});
