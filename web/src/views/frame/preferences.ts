// Display preferences and the bounds their stored values are held to.
import { readText, SIDEBAR_WIDTH_KEY, SPLIT_KEY, type StorageReader } from "../../native/storage";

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

export function readSidebarWidth(storage: StorageReader | null | undefined, windowWidth: number): number {
  const stored = storedNumber(readText(storage, SIDEBAR_WIDTH_KEY));
  return clampSidebarWidth(stored ?? DEFAULT_SIDEBAR_WIDTH, windowWidth);
}

export function readSplit(storage: StorageReader | null | undefined): number {
  const stored = storedNumber(readText(storage, SPLIT_KEY));
  return stored === null ? DEFAULT_SPLIT : clampSplit(stored);
}
