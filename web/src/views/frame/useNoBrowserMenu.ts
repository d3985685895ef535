// No browser menu (Back, Forward, Reload) anywhere in the window: a right
// click where the interface has no menu of its own does nothing, except in a
// text field or over selected text, where the system's editing menu is of use.
import { useEffect } from "react";
import { isEditableTarget } from "./globalKeys";

export function keepsSystemMenu(target: EventTarget | null, selection: string): boolean {
  return isEditableTarget(target) || selection !== "";
}

export function useNoBrowserMenu(): void {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (!keepsSystemMenu(event.target, window.getSelection()?.toString() ?? "")) event.preventDefault();
    };
    window.addEventListener("contextmenu", onContextMenu);
    return () => window.removeEventListener("contextmenu", onContextMenu);
  }, []);
}
