// Whether the window is wide enough for the side-by-side layout.
import { useSyncExternalStore } from "react";

export const WIDE_QUERY = "(min-width: 1024px)";

function subscribe(onChange: () => void): () => void {
  const query = window.matchMedia(WIDE_QUERY);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

export function useWideLayout(): boolean {
  return useSyncExternalStore(
    subscribe,
    () => window.matchMedia(WIDE_QUERY).matches,
    () => true,
  );
}

/** Tree and history rows are taller on narrow windows, for touch. */
export function rowHeightFor(wide: boolean): number {
  return wide ? 26 : 36;
}
