// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { createAccountStore } from "../../src/account/accountStore";
import { NativeError } from "../../src/native";
import { createAppearance } from "../../src/views/frame/appearance";
import { AppFrame } from "../../src/views/frame/AppFrame";
import { FrameServicesContext } from "../../src/views/frame/services";
import type { NativeCall } from "../../src/workbench/nativeCall";
import { ENTERED_SAVE_DELAY_MS } from "../../src/workbench/persistenceTrigger";
import { StoreProvider } from "../../src/views/StoreProvider";
import { installDomShims } from "../views/support/dom";

const EMPTY = {
  collections: [],
  folders: [],
  requests: [],
  environments: [],
  history: [],
  tabs: [],
};

beforeAll(() => {
  installDomShims();
  window.matchMedia ??= ((query: string) => ({
    matches: query.includes("min-width"),
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  })) as unknown as typeof window.matchMedia;
});
beforeEach(() => localStorage.clear());
afterEach(cleanup);

function mount(answers: Record<string, (args: unknown[]) => unknown>) {
  const calls: Array<[string, unknown[]]> = [];
  const native = (async (method: string, args: unknown[]) => {
    calls.push([method, args]);
    const answer = answers[method];
    if (!answer) return null;
    return answer(args);
  }) as unknown as NativeCall;
  const account = createAccountStore(native);
  const services = {
    appearance: createAppearance({ storage: localStorage, darkQuery: null, root: document.documentElement }),
    account,
    storage: localStorage,
    notify: () => undefined,
    mac: false,
  };
  render(
    <FrameServicesContext.Provider value={services}>
      <StoreProvider deps={{ native, checkAccount: account.initAccount, storage: localStorage }}>
        <AppFrame />
      </StoreProvider>
    </FrameServicesContext.Provider>,
  );
  return { calls };
}

const settle = () => act(async () => {});

describe("the start of the frame", () => {
  test("a first start shows the welcome screen once; continuing opens the workbench on the samples", async () => {
    mount({ Load: () => EMPTY, Account: () => null });
    screen.getByRole("status", { name: "Loading" });
    await settle();
    screen.getByRole("heading", { name: "Welcome to Zembra" });
    expect(document.title).toBe("Zembra");
    fireEvent.click(screen.getByRole("button", { name: "Continue without an account" }));
    screen.getByRole("navigation", { name: "Modes" });
    expect(localStorage.getItem("zembra-welcomed")).toBe("1");
    expect(document.title).toBe("List users · Zembra");
  });

  test("a stored user skips the welcome and sets its flag", async () => {
    mount({
      Load: () => EMPTY,
      Account: () => ({ id: "u1", name: "", email: "grace@example.test" }),
      CheckAccount: () => new Promise(() => undefined),
    });
    await settle();
    screen.getByRole("navigation", { name: "Modes" });
    expect(screen.getByRole("button", { name: "Account, grace@example.test" }).textContent).toBe("G");
    expect(localStorage.getItem("zembra-welcomed")).toBe("1");
  });

  test("the welcome's Log in opens the dialog over it", async () => {
    mount({ Load: () => EMPTY, Account: () => null });
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Log in" }));
    screen.getByRole("dialog", { name: "Log in" });
    // Behind the modal dialog, hidden from assistive technology while it is open.
    screen.getByRole("heading", { name: "Welcome to Zembra", hidden: true });
  });

  test.each([
    ["locked", ["Try again", "Remove saved secrets and open"]],
    ["storage", ["Try again"]],
  ])("a %s failure offers %j and retries with the choice", async (code, buttons) => {
    let failures = 1;
    localStorage.setItem("zembra-welcomed", "1");
    const { calls } = mount({
      Load: () => {
        if (failures-- > 0) throw new NativeError(code, "the store said no");
        return EMPTY;
      },
      Account: () => null,
    });
    await settle();
    screen.getByRole("heading", { name: "Your saved work could not be opened" });
    screen.getByText("the store said no");
    const shown = screen.getAllByRole("button").map((button) => button.textContent);
    expect(shown).toEqual(buttons);
    fireEvent.click(screen.getByRole("button", { name: buttons.at(-1) ?? "" }));
    await screen.findByRole("navigation", { name: "Modes" });
    const loads = calls.filter(([method]) => method === "Load").map(([, args]) => args[0]);
    expect(loads).toEqual([false, code === "locked"]);
    // The state as entered is saved a moment later.
    await vi.waitFor(() => expect(calls.some(([method]) => method === "Save")).toBe(true), {
      timeout: ENTERED_SAVE_DELAY_MS * 3,
    });
  });
});

describe("global keys in the frame", () => {
  async function openWorkbench() {
    localStorage.setItem("zembra-welcomed", "1");
    mount({ Load: () => EMPTY, Account: () => null });
    await settle();
    screen.getByRole("navigation", { name: "Modes" });
  }

  test("? in the URL field types; outside a field it opens the shortcuts", async () => {
    await openWorkbench();
    const url = screen.getByRole("textbox", { name: "URL" });
    const inField = fireEvent.keyDown(url, { key: "?" });
    expect(inField).toBe(true);
    expect(screen.queryByRole("dialog", { name: "Keyboard shortcuts" })).toBeNull();
    const outside = fireEvent.keyDown(document.body, { key: "?" });
    expect(outside).toBe(false);
    screen.getByRole("dialog", { name: "Keyboard shortcuts" });
  });

  test("Ctrl+Shift+T with nothing closed does nothing; Ctrl+W then brings it back", async () => {
    await openWorkbench();
    const tabs = () => screen.queryAllByTestId("frame-tab").length;
    expect(tabs()).toBe(1);
    expect(fireEvent.keyDown(document.body, { key: "T", ctrlKey: true, shiftKey: true })).toBe(false);
    expect(tabs()).toBe(1);
    fireEvent.keyDown(document.body, { key: "w", ctrlKey: true });
    expect(tabs()).toBe(0);
    screen.getByRole("button", { name: "New request" });
    fireEvent.keyDown(document.body, { key: "T", metaKey: true, shiftKey: true });
    expect(tabs()).toBe(1);
  });
});
