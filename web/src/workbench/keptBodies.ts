// The page holds the body only of the tab it shows: a response the core keeps
// (it has a `bodyId`) lets go of its body once its tab is hidden, and takes it
// back when the core gives it again, or says it is gone.
import type { KeptBody } from "../model/bridgeRecords";
import type { Tab, WorkbenchState } from "./state";

function released(tab: Tab): Tab {
  const response = tab.response;
  if (!response?.bodyId || response.bodyState !== undefined) return tab;
  return { ...tab, response: { ...response, body: "", bodyState: "away" } };
}

/** Every hidden tab's kept body let go of; the state itself when there is none to let go. */
export function releaseHiddenBodies(state: WorkbenchState): WorkbenchState {
  let tabs: Tab[] | null = null;
  state.tabs.forEach((tab, at) => {
    if (tab.id === state.activeTabId) return;
    const after = released(tab);
    if (after === tab) return;
    tabs ??= [...state.tabs];
    tabs[at] = after;
  });
  return tabs ? { ...state, tabs } : state;
}

/** The body read again for the tab, if the tab still shows that response; null body: the core no longer has it. */
export function restoreBody(
  state: WorkbenchState,
  tabId: string,
  bodyId: string,
  kept: KeptBody | null,
): WorkbenchState {
  const at = state.tabs.findIndex((tab) => tab.id === tabId);
  const tab = state.tabs[at];
  const response = tab?.response;
  if (!tab || response?.bodyId !== bodyId || response.bodyState !== "away") return state;
  const { bodyState: _away, ...rest } = response;
  const back = kept
    ? { ...rest, body: kept.body, encoding: kept.encoding, ...(kept.partial ? { partial: true } : {}) }
    : { ...response, bodyState: "gone" as const };
  const tabs = [...state.tabs];
  tabs[at] = { ...tab, response: back };
  return { ...state, tabs };
}

/** The tabs whose bodies the core is to keep: those with a kept response, and those sending one. */
export function tabsKeepingBodies(state: WorkbenchState): string[] {
  return state.tabs.filter((tab) => tab.sending || tab.response?.bodyId !== undefined).map((tab) => tab.id);
}
