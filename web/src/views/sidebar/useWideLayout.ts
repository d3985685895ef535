// Whether the window is wide enough for the side-by-side layout. It is decided
// on the window's width at 100 %: zooming the page in makes everything larger,
// not the window narrower. The window shell tells the page its zoom level as
// an attribute of the root element.
import { useSyncExternalStore } from "react";

export const WIDE_MIN_WIDTH = 1024;
export const ZOOM_ATTRIBUTE = "data-zembra-zoom";

/** The zoom level the shell reported; 1 without one (a browser, or before the first report). */
export function zoomLevel(root: Element): number {
  const level = Number(root.getAttribute(ZOOM_ATTRIBUTE));
  return Number.isFinite(level) && level > 0 ? level : 1;
}

/** Wide when the window, measured at 100 %, is at least 1,024 pixels wide. */
export function isWideWindow(cssWidth: number, zoom: number): boolean {
  return cssWidth * zoom >= WIDE_MIN_WIDTH - 0.5;
}

function subscribe(onChange: () => void): () => void {
  window.addEventListener("resize", onChange);
  const observer = typeof MutationObserver === "undefined" ? null : new MutationObserver(onChange);
  observer?.observe(document.documentElement, { attributes: true, attributeFilter: [ZOOM_ATTRIBUTE] });
  return () => {
    window.removeEventListener("resize", onChange);
    observer?.disconnect();
  };
}

function wideNow(): boolean {
  return isWideWindow(window.innerWidth, zoomLevel(document.documentElement));
}

export function useWideLayout(): boolean {
  return useSyncExternalStore(subscribe, wideNow, () => true);
}

/** Tree and history rows are taller on narrow windows, for touch. */
export function rowHeightFor(wide: boolean): number {
  return wide ? 26 : 36;
}
