// The side panel's open state, kept in the page's local storage.

export const PANEL_KEY = "zembra-panel";

type Reader = Pick<Storage, "getItem">;
type Writer = Pick<Storage, "setItem">;

/** Open unless the stored text is "0"; a missing key or unreadable storage means open. */
export function readPanelOpen(storage: Reader | null | undefined): boolean {
  try {
    return storage?.getItem(PANEL_KEY) !== "0";
  } catch {
    return true;
  }
}

export function writePanelOpen(storage: Writer | null | undefined, open: boolean): void {
  try {
    storage?.setItem(PANEL_KEY, open ? "1" : "0");
  } catch {
    // A full or blocked storage only costs the preference.
  }
}

/** The page's local storage, or none where reading it is refused. */
export function pageStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
