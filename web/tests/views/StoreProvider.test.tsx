// @vitest-environment jsdom
import { act, render, renderHook, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { StoreProvider, useStore } from "../../src/views/StoreProvider";
import { fakeNative } from "../workbench/fakeNative";

function Probe() {
  const store = useStore();
  return (
    <p>
      {store.session.phase}:{store.activeTab?.name ?? "none"}:{store.environment?.name ?? "none"}
    </p>
  );
}

describe("StoreProvider", () => {
  test("useStore outside the provider fails", () => {
    expect(() => renderHook(() => useStore())).toThrow("useStore must be used inside StoreProvider");
  });

  test("starts, enters the workspace and offers the derived values", async () => {
    const native = fakeNative();
    await act(async () => {
      render(
        <StoreProvider deps={{ native: native.call, checkAccount: async () => null, notify: () => undefined }}>
          <Probe />
        </StoreProvider>,
      );
    });
    expect(screen.getByText("entered:List users:Getting started")).toBeTruthy();
  });
});
