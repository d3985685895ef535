// The page's side of the bodies the core keeps: a hidden tab's body is asked
// for again when the tab is shown, and the core is told which tabs' bodies
// are still wanted whenever a tab stops wanting one (closed, failed, or a
// page that starts afresh and holds none).
import { tabsKeepingBodies } from "./keptBodies";
import type { NativeCall } from "./nativeCall";
import { activeTabOf } from "./state";
import type { WorkbenchStore } from "./store";

export function startBodyKeeping(store: WorkbenchStore, native: NativeCall): () => void {
  const asked = new Set<string>();
  let kept = tabsKeepingBodies(store.getState());
  const tell = (tabIds: string[]) => {
    native("KeepBodies", [{ tabs: tabIds }]).catch(() => {});
  };
  tell(kept);

  function askForShownBody(): void {
    const tab = activeTabOf(store.getState());
    const response = tab?.response;
    if (!tab || !response?.bodyId || response.bodyState !== "away" || asked.has(response.bodyId)) return;
    const { bodyId } = response;
    asked.add(bodyId);
    native("ReadBody", [bodyId])
      .then(
        (body) => store.dispatch({ type: "body-back", tabId: tab.id, bodyId, kept: body }),
        // A body gone and one that could not be read look the same to the user: it cannot be shown.
        () => store.dispatch({ type: "body-back", tabId: tab.id, bodyId, kept: null }),
      )
      .finally(() => asked.delete(bodyId));
  }

  const stop = store.subscribe((next, previous) => {
    if (next.tabs === previous.tabs && next.activeTabId === previous.activeTabId) return;
    askForShownBody();
    const now = tabsKeepingBodies(next);
    if (kept.some((tabId) => !now.includes(tabId))) tell(now);
    kept = now;
  });
  askForShownBody();
  return stop;
}
