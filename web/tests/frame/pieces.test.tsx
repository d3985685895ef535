// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { AccountButton } from "../../src/account/AccountButton";
import { AccountSection } from "../../src/account/AccountSection";
import { NativeError } from "../../src/native";
import { readScriptTimeLimit, SCRIPT_TIME_LIMIT_KEY } from "../../src/native/storage";
import { ScriptsSettings } from "../../src/views/scripts/ScriptsSettings";
import { SettingsPage } from "../../src/views/frame/SettingsPage";
import { statusBarShown } from "../../src/views/frame/StatusBar";
import { closedTabLabel } from "../../src/views/frame/tabLabels";
import { TabStrip } from "../../src/views/frame/TabStrip";
import { blankDraft } from "../../src/workbench/drafts";
import { makeTab, type Tab } from "../../src/workbench/state";
import { chooseOption, installDomShims } from "../views/support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

function tab(id: string, name: string, fields: Partial<Tab> = {}, url = ""): Tab {
  return makeTab(id, { ...blankDraft("col", 0), name, url }, { name, ...fields });
}

function openMenu() {
  const trigger = screen.getByRole("button", { name: "Tab actions" });
  fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false });
}

describe("the tab strip", () => {
  function renderStrip(props: { tabs: Tab[]; closed?: Tab[]; active?: string | null; mac?: boolean }) {
    const onClose = vi.fn();
    const onReopen = vi.fn();
    render(
      <TabStrip
        tabs={props.tabs}
        closedTabs={props.closed ?? []}
        activeTabId={props.active ?? props.tabs[0]?.id ?? null}
        mac={props.mac ?? false}
        onFocus={() => undefined}
        onClose={onClose}
        onNew={() => undefined}
        onReopen={onReopen}
        onRename={() => undefined}
        onDuplicate={() => undefined}
      />,
    );
    return { onClose, onReopen };
  }

  test("marks unsaved tabs, closes by button and middle click", () => {
    const tabs = [tab("t1", "List users"), tab("t2", "Draft", { dirty: true })];
    const { onClose } = renderStrip({ tabs });
    expect(screen.getAllByRole("img", { name: "Unsaved changes" })).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Close List users" }));
    fireEvent(
      screen.getAllByTestId("frame-tab")[1] as HTMLElement,
      new MouseEvent("auxclick", { bubbles: true, button: 1 }),
    );
    expect(onClose.mock.calls).toEqual([[["t1"]], [["t2"]]]);
  });

  test.each([
    [true, "⌘W"],
    [false, "Ctrl+W"],
  ])("on macOS %s the menu writes Close tab as %s and disables what cannot apply", (mac, label) => {
    renderStrip({ tabs: [tab("t1", "Only", { dirty: true })], mac });
    openMenu();
    expect(screen.getByRole("menuitem", { name: /Close tab/ }).textContent).toContain(label);
    const disabled = (name: string) => screen.getByRole("menuitem", { name }).getAttribute("data-disabled") !== null;
    expect(disabled("Recently closed")).toBe(true);
    expect(disabled("Close other tabs")).toBe(true);
    expect(disabled("Close saved tabs")).toBe(true);
    expect(disabled("Close all tabs")).toBe(false);
  });

  test("closing saved tabs leaves the unsaved ones", () => {
    const tabs = [tab("t1", "A"), tab("t2", "B", { dirty: true }), tab("t3", "C")];
    const { onClose } = renderStrip({ tabs });
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: "Close saved tabs" }));
    expect(onClose).toHaveBeenCalledWith(["t1", "t3"]);
  });

  test.each([
    ["Orders", "https://x.test", "Orders"],
    ["Untitled", "https://x.test/a", "https://x.test/a"],
    ["", "", "Untitled"],
  ])("a closed tab named %j with URL %j is listed as %j", (name, url, label) => {
    expect(closedTabLabel(tab("t", name, {}, url))).toBe(label);
  });
});

describe("the status bar's presence", () => {
  const idle = tab("t", "A");
  test.each([
    [true, null, true],
    [false, null, false],
    [false, idle, false],
    [false, { ...idle, sending: true }, true],
    [false, { ...idle, error: { message: "no", code: "x" } }, true],
    [false, { ...idle, historyMeta: { status: 200, timeMs: 1, sizeBytes: 1 } }, true],
  ])("wide %s with tab %# shows %s", (wide, active, shown) => {
    expect(statusBarShown(wide, active)).toBe(shown);
  });
});

describe("settings", () => {
  test("the theme group holds the choice and reports only a new one", () => {
    const onAppearance = vi.fn();
    render(
      <SettingsPage
        section="appearance"
        onSection={() => undefined}
        wide
        appearance="system"
        onAppearance={onAppearance}
        account={null}
        mac={false}
        scripts={null}
        network={null}
      />,
    );
    screen.getByRole("heading", { name: "Appearance" });
    screen.getByText("Stored on this computer.");
    const system = screen.getByRole("radio", { name: "System" });
    expect(system.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(system);
    expect(onAppearance).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("radio", { name: "Dark" }));
    expect(onAppearance).toHaveBeenCalledWith("dark");
  });

  test.each([
    [true, "Send⌘↵", "Reopen closed tab⇧⌘T"],
    [false, "SendCtrl+Enter", "Reopen closed tabShift+Ctrl+T"],
  ])("the shortcuts section lists the keys in order, for macOS %s", (mac, send, reopen) => {
    render(
      <SettingsPage
        section="shortcuts"
        onSection={() => undefined}
        wide={false}
        appearance="light"
        onAppearance={() => undefined}
        account={null}
        mac={mac}
        scripts={null}
        network={null}
      />,
    );
    expect(screen.queryByText("Ctrl does the same as ⌘.") !== null).toBe(mac);
    const rows = screen
      .getAllByRole("row")
      .slice(1)
      .map((row) => row.textContent);
    expect(rows[0]).toBe(send);
    expect(rows).toContain(reopen);
    expect(rows.at(-1)).toBe("Shortcuts?");
    screen.getByRole("tab", { name: "Account" });
  });

  test("the account section signs out, and a failure becomes a notice", async () => {
    const notices: string[] = [];
    const signOut = vi.fn().mockRejectedValue(new NativeError("keychain", "The keychain is locked."));
    const user = { id: "u", name: "Ada", email: "ada@example.test" };
    render(
      <AccountSection
        user={user}
        signOut={signOut}
        openDialog={() => undefined}
        notify={(n) => notices.push(n.title)}
      />,
    );
    screen.getByText("Logging out keeps the work on this computer.");
    fireEvent.click(screen.getByRole("button", { name: "Log out" }));
    await vi.waitFor(() => expect(notices).toEqual(["The keychain is locked."]));
  });

  test("signed out, the account section and button offer to log in", () => {
    const opened: string[] = [];
    render(
      <>
        <AccountSection
          user={null}
          signOut={async () => undefined}
          openDialog={(view) => opened.push(view)}
          notify={() => undefined}
        />
        <AccountButton user={null} onLogIn={() => opened.push("button")} onOpenAccount={() => undefined} />
      </>,
    );
    screen.getByText("Optional. Your work stays on this computer either way.");
    fireEvent.click(screen.getByRole("button", { name: "Create a free account" }));
    for (const button of screen.getAllByRole("button", { name: "Log in" })) fireEvent.click(button);
    expect(opened).toEqual(["sign-up", "sign-in", "button"]);
  });

  test("the scripts section holds the time limit on this computer; an odd stored value reads as 5 s", () => {
    const stored = new Map([[SCRIPT_TIME_LIMIT_KEY, "7"]]);
    const storage = {
      getItem: (key: string) => stored.get(key) ?? null,
      setItem: (key: string, value: string) => void stored.set(key, value),
    };
    render(<ScriptsSettings storage={storage} />);
    expect(screen.getByRole("combobox", { name: "Time limit for each script" }).textContent).toBe("5 s");
    chooseOption("Time limit for each script", "30 s");
    expect(stored.get(SCRIPT_TIME_LIMIT_KEY)).toBe("30");
    expect(readScriptTimeLimit(storage)).toBe(30);
    for (const odd of ["", "abc", "0", "-5", "1e9"]) {
      stored.set(SCRIPT_TIME_LIMIT_KEY, odd);
      expect(readScriptTimeLimit(storage)).toBe(5);
    }
  });
});
