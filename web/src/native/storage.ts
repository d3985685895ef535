// What the interface keeps in the page's local storage: every key, and reading
// and writing that never fail. A refused or odd value reads as the default; a
// write the storage refuses only costs the preference.

export const PANEL_KEY = "zembra-panel";
export const WELCOMED_KEY = "zembra-welcomed";
export const APPEARANCE_KEY = "zembra-appearance";
export const SIDEBAR_WIDTH_KEY = "zembra-sidebar-width";
export const SPLIT_KEY = "zembra-split";
export const BODY_FONT_SIZE_KEY = "zembra-body-font-size";
export const WRAP_LINES_KEY = "zembra-wrap-lines";
export const PANE_LAYOUT_KEY = "zembra-pane-layout";
export const SCRIPT_TIME_LIMIT_KEY = "zembra-script-time-limit";

export type StorageReader = Pick<Storage, "getItem">;
export type StorageWriter = Pick<Storage, "setItem">;

/** The page's local storage, or none where reading it is refused. */
export function pageStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readText(storage: StorageReader | null | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(storage: StorageWriter | null | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // A full or blocked storage only costs the preference.
  }
}

/** The side panel is open unless the stored text is "0"; a missing key or unreadable storage means open. */
export function readPanelOpen(storage: StorageReader | null | undefined): boolean {
  return readText(storage, PANEL_KEY) !== "0";
}

export function writePanelOpen(storage: StorageWriter | null | undefined, open: boolean): void {
  writeText(storage, PANEL_KEY, open ? "1" : "0");
}

/** The welcome screen has been passed. */
export function readWelcomed(storage: StorageReader | null | undefined): boolean {
  return readText(storage, WELCOMED_KEY) === "1";
}

export function writeWelcomed(storage: StorageWriter | null | undefined): void {
  writeText(storage, WELCOMED_KEY, "1");
}

/** The time limit of each script, in seconds, as the settings offer it. */
export const SCRIPT_TIME_LIMITS = [1, 2, 5, 10, 30, 60, 120, 300] as const;
export const DEFAULT_SCRIPT_TIME_LIMIT = 5;

/** The chosen limit in seconds; a value the settings do not offer reads as the default. */
export function readScriptTimeLimit(storage: StorageReader | null | undefined): number {
  const seconds = Number(readText(storage, SCRIPT_TIME_LIMIT_KEY));
  return (SCRIPT_TIME_LIMITS as readonly number[]).includes(seconds) ? seconds : DEFAULT_SCRIPT_TIME_LIMIT;
}

export function writeScriptTimeLimit(storage: StorageWriter | null | undefined, seconds: number): void {
  writeText(storage, SCRIPT_TIME_LIMIT_KEY, String(seconds));
}
