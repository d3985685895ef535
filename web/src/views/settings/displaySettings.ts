// Settings of the interface alone, kept on this computer: the body text size,
// whether Pretty wraps its lines, and whether the request and the response
// stand side by side or stacked. One service per page; views follow changes.
import { useSyncExternalStore } from "react";
import {
  BODY_FONT_SIZE_KEY,
  PANE_LAYOUT_KEY,
  pageStorage,
  readText,
  type StorageReader,
  type StorageWriter,
  WRAP_LINES_KEY,
  writeText,
} from "../../native/storage";

export type PaneLayout = "side-by-side" | "stacked";

export interface DisplaySettings {
  bodyFontSize: number;
  wrapLines: boolean;
  paneLayout: PaneLayout;
}

export const BODY_FONT_SIZES = [11, 12, 12.5, 13, 14, 16, 18] as const;
export const DEFAULT_DISPLAY: DisplaySettings = { bodyFontSize: 12.5, wrapLines: true, paneLayout: "side-by-side" };

export function readDisplaySettings(storage: StorageReader | null): DisplaySettings {
  const size = Number(readText(storage, BODY_FONT_SIZE_KEY));
  return {
    bodyFontSize: (BODY_FONT_SIZES as readonly number[]).includes(size) ? size : DEFAULT_DISPLAY.bodyFontSize,
    wrapLines: readText(storage, WRAP_LINES_KEY) !== "0",
    paneLayout: readText(storage, PANE_LAYOUT_KEY) === "stacked" ? "stacked" : "side-by-side",
  };
}

export interface DisplaySettingsService {
  get(): DisplaySettings;
  update(change: Partial<DisplaySettings>): void;
  subscribe(listener: () => void): () => void;
}

export function createDisplaySettings(
  storage: (StorageReader & StorageWriter) | null,
  apply: (settings: DisplaySettings) => void = () => undefined,
): DisplaySettingsService {
  const listeners = new Set<() => void>();
  let current = readDisplaySettings(storage);
  apply(current);
  return {
    get: () => current,
    update(change) {
      const next = { ...current, ...change };
      if (
        next.bodyFontSize === current.bodyFontSize &&
        next.wrapLines === current.wrapLines &&
        next.paneLayout === current.paneLayout
      )
        return;
      current = next;
      writeText(storage, BODY_FONT_SIZE_KEY, String(next.bodyFontSize));
      writeText(storage, WRAP_LINES_KEY, next.wrapLines ? "1" : "0");
      writeText(storage, PANE_LAYOUT_KEY, next.paneLayout);
      apply(current);
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

let pageSettings: DisplaySettingsService | null = null;

/** The page's one service; the body text size is a variable on the root that the body views read. */
export function pageDisplaySettings(): DisplaySettingsService {
  pageSettings ??= createDisplaySettings(pageStorage(), (settings) => {
    if (typeof document !== "undefined")
      document.documentElement.style.setProperty("--body-font-size", `${settings.bodyFontSize}px`);
  });
  return pageSettings;
}

export function useDisplaySettings(): DisplaySettings {
  const service = pageDisplaySettings();
  return useSyncExternalStore(service.subscribe, service.get, service.get);
}
