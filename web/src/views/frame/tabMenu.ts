// The actions on tabs, shared by the tab menu (for the active tab) and a
// tab's own right-click menu (for that tab).
import { isBlankTab, type Tab } from "../../workbench/state";

export type TabActionId = "rename" | "duplicate" | "close" | "close-others" | "close-saved" | "close-all";

export interface TabAction {
  id: TabActionId;
  label: string;
  disabled: boolean;
  /** A separator stands before it. */
  separated?: boolean;
}

export function tabActions(tabs: readonly Tab[], target: Tab | null): TabAction[] {
  const saved = tabs.filter((tab) => !tab.dirty);
  return [
    { id: "rename", label: "Rename", disabled: !target },
    { id: "duplicate", label: "Duplicate tab", disabled: !target },
    { id: "close", label: "Close tab", disabled: !target, separated: true },
    { id: "close-others", label: "Close other tabs", disabled: !target || tabs.length < 2 },
    { id: "close-saved", label: "Close saved tabs", disabled: saved.length === 0 },
    { id: "close-all", label: "Close all tabs", disabled: tabs.length === 0 },
  ];
}

/** The tabs an action closes. */
export function tabsClosedBy(id: TabActionId, tabs: readonly Tab[], target: Tab | null): Tab[] {
  switch (id) {
    case "close":
      return target ? [target] : [];
    case "close-others":
      return target ? tabs.filter((tab) => tab.id !== target.id) : [];
    case "close-saved":
      return tabs.filter((tab) => !tab.dirty);
    case "close-all":
      return [...tabs];
    default:
      return [];
  }
}

/** Tabs whose changes closing would lose. */
export function unsavedAmong(tabs: readonly Tab[]): Tab[] {
  return tabs.filter((tab) => tab.dirty && !isBlankTab(tab));
}
