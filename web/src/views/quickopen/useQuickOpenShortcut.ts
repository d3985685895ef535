// Command-K or Control-K opens quick open and, pressed again, closes it.
import { useEffect, useRef } from "react";
import { commandById } from "../frame/commands";

const PALETTE_KEY = commandById("toggle-palette").keys?.key;

export function isQuickOpenKey(
  event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "altKey" | "shiftKey">,
): boolean {
  return (
    (event.metaKey || event.ctrlKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === PALETTE_KEY
  );
}

export function useQuickOpenShortcut(open: boolean, setOpen: (open: boolean) => void): void {
  const latest = useRef({ open, setOpen });
  latest.current = { open, setOpen };
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isQuickOpenKey(event)) return;
      event.preventDefault();
      latest.current.setOpen(!latest.current.open);
    };
    // Capture, so that the dialog's own input cannot swallow the closing press.
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, []);
}
