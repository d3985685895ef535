// Closing and reopening tabs: which tab becomes active, and what the closed
// list remembers.
import { draftFromRequest } from "./drafts";
import { CLOSED_TABS_LIMIT, isBlankTab, type Tab, type WorkbenchState } from "./state";

type TabPart = Pick<WorkbenchState, "tabs" | "activeTabId" | "closedTabs">;

/** Tabs that stand for the same thing as `tab`: its id, or the saved request it shows. */
function sameAs(tab: Tab): (other: Tab) => boolean {
  return (other) => other.id === tab.id || (tab.requestId !== undefined && other.requestId === tab.requestId);
}

function withoutSame(closed: readonly Tab[], tab: Tab): Tab[] {
  const same = sameAs(tab);
  return closed.filter((other) => !same(other));
}

export function closeTab<S extends TabPart>(state: S, tabId: string): S {
  const at = state.tabs.findIndex((tab) => tab.id === tabId);
  const closing = state.tabs[at];
  if (!closing) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== tabId);
  const activeTabId = state.activeTabId === tabId ? (tabs[at]?.id ?? tabs[at - 1]?.id ?? null) : state.activeTabId;
  const closedTabs = isBlankTab(closing)
    ? state.closedTabs
    : [{ ...closing, response: null, error: null }, ...withoutSame(state.closedTabs, closing)].slice(
        0,
        CLOSED_TABS_LIMIT,
      );
  return { ...state, tabs, activeTabId, closedTabs };
}

export function closeTabs<S extends TabPart>(state: S, tabIds: readonly string[]): S {
  return tabIds.reduce(closeTab, state);
}

export function reopenTab(state: WorkbenchState, closed: Tab): WorkbenchState {
  const closedTabs = withoutSame(state.closedTabs, closed);
  const open = state.tabs.find(sameAs(closed));
  if (open) return { ...state, closedTabs, activeTabId: open.id, mode: "collections" };
  const request = closed.requestId === undefined ? undefined : state.requests.find((r) => r.id === closed.requestId);
  let tab: Tab = { ...closed, sending: false, cancelReady: false };
  if (request && !closed.dirty) {
    tab = { ...tab, draft: draftFromRequest(request), name: request.name };
  } else if (!request && closed.requestId !== undefined) {
    const { requestId: _gone, ...unsaved } = tab;
    tab = { ...unsaved, dirty: true };
  }
  return { ...state, closedTabs, tabs: [...state.tabs, tab], activeTabId: tab.id, mode: "collections" };
}
