// Display preferences kept in the page's local storage. Reading never fails
// (a refused or odd value gives the default) and writing failures are ignored.

export const APPEARANCE_KEY = "zembra-appearance";
export const SIDEBAR_WIDTH_KEY = "zembra-sidebar-width";
export const SPLIT_KEY = "zembra-split";

export type AppearanceChoice = "light" | "dark" | "system";
export type ResolvedAppearance = "light" | "dark";

export const DEFAULT_SIDEBAR_WIDTH = 280;
export const MIN_SIDEBAR_WIDTH = 200;
export const MAX_SIDEBAR_SHARE = 0.4;
export const COLLAPSED_SIDEBAR_WIDTH = 40;
/** An open sidebar narrower than this is taken as still being dragged closed. */
export const REMEMBERED_SIDEBAR_MIN = 201;

export const DEFAULT_SPLIT = 0.56;
export const MIN_SPLIT = 0.28;
export const MAX_SPLIT = 0.72;

type Reader = Pick<Storage, "getItem">;
type Writer = Pick<Storage, "setItem">;

export function readText(storage: Reader | null | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(storage: Writer | null | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // A full or blocked storage only costs the preference.
  }
}

export function appearanceChoiceOf(text: string | null): AppearanceChoice {
  return text === "light" || text === "dark" ? text : "system";
}

export function resolveAppearance(choice: AppearanceChoice, systemDark: boolean): ResolvedAppearance {
  if (choice === "system") return systemDark ? "dark" : "light";
  return choice;
}

/** A stored decimal number; empty or not finite counts as absent. */
export function storedNumber(text: string | null): number | null {
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

export function maxSidebarWidth(windowWidth: number): number {
  return Math.max(MIN_SIDEBAR_WIDTH, Math.floor(windowWidth * MAX_SIDEBAR_SHARE));
}

export function clampSidebarWidth(width: number, windowWidth: number): number {
  return Math.min(maxSidebarWidth(windowWidth), Math.max(MIN_SIDEBAR_WIDTH, Math.round(width)));
}

export function clampSplit(share: number): number {
  return Math.min(MAX_SPLIT, Math.max(MIN_SPLIT, share));
}

export function readSidebarWidth(storage: Reader | null | undefined, windowWidth: number): number {
  const stored = storedNumber(readText(storage, SIDEBAR_WIDTH_KEY));
  return clampSidebarWidth(stored ?? DEFAULT_SIDEBAR_WIDTH, windowWidth);
}

export function readSplit(storage: Reader | null | undefined): number {
  const stored = storedNumber(readText(storage, SPLIT_KEY));
  return stored === null ? DEFAULT_SPLIT : clampSplit(stored);
}
