// Binds the window's global keys to the workbench while the application shows.
import { useEffect, useRef } from "react";
import type { StoreValue } from "../StoreProvider";
import { commandById, commandContextOf } from "./commands";
import { globalKeyCommand, isEditableTarget } from "./globalKeys";

export function useGlobalKeys(store: StoreValue, enabled: boolean): void {
  const latest = useRef(store);
  latest.current = store;
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const outcome = globalKeyCommand(
        {
          key: event.key,
          metaKey: event.metaKey,
          ctrlKey: event.ctrlKey,
          shiftKey: event.shiftKey,
          fromEditable: isEditableTarget(event.target),
        },
        commandContextOf(latest.current),
      );
      if (!outcome) return;
      // Ours alone: the focused field (the body editor, the method list) must not also act on it,
      // so Ctrl+Enter sends without typing a line break.
      event.preventDefault();
      event.stopPropagation();
      if (outcome.command) commandById(outcome.command).run(latest.current);
    };
    // Capture, so the window sees the press before the focused element does.
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [enabled]);
}
