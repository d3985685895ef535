// Binds the window's global keys to the workbench while the application shows.
import { useEffect, useRef } from "react";
import type { StoreValue } from "../StoreProvider";
import { URL_FIELD_ID } from "../editor/UrlField";
import { type GlobalCommand, globalKeyCommand, isEditableTarget } from "./globalKeys";

function run(command: GlobalCommand, store: StoreValue): void {
  const { state, activeTab } = store;
  switch (command) {
    case "toggle-palette":
      // Quick open listens for its own key, so that its open field can close it too.
      return;
    case "send":
      void store.send();
      return;
    case "cancel":
      store.cancel();
      return;
    case "save":
      store.save();
      return;
    case "focus-url":
      document.getElementById(URL_FIELD_ID)?.focus();
      return;
    case "new-request":
      store.newRequest();
      return;
    case "reopen-tab": {
      const [last] = state.closedTabs;
      if (last) store.reopenTabs([last]);
      return;
    }
    case "close-tab":
      if (activeTab) store.closeTabs([activeTab.id]);
      return;
    case "shortcuts":
      store.setShortcuts(true);
      return;
  }
}

export function useGlobalKeys(store: StoreValue, enabled: boolean): void {
  const latest = useRef(store);
  latest.current = store;
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const { activeTab, state } = latest.current;
      const outcome = globalKeyCommand(
        {
          key: event.key,
          metaKey: event.metaKey,
          ctrlKey: event.ctrlKey,
          shiftKey: event.shiftKey,
          fromEditable: isEditableTarget(event.target),
        },
        { activeTab, hasClosedTabs: state.closedTabs.length > 0 },
      );
      if (!outcome) return;
      event.preventDefault();
      if (outcome.command) run(outcome.command, latest.current);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [enabled]);
}
