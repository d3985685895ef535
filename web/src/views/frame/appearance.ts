// The appearance service: the stored choice, the system's colour scheme
// followed live, and the `dark` class with the colour scheme on the root.
import { APPEARANCE_KEY, readText, writeText } from "../../native/storage";
import { type AppearanceChoice, appearanceChoiceOf, type ResolvedAppearance, resolveAppearance } from "./preferences";

export const DARK_QUERY = "(prefers-color-scheme: dark)";

export interface AppearanceSnapshot {
  choice: AppearanceChoice;
  resolved: ResolvedAppearance;
}

export interface AppearanceService {
  get(): AppearanceSnapshot;
  update(choice: AppearanceChoice): void;
  subscribe(listener: () => void): () => void;
  dispose(): void;
}

export interface SchemeQuery {
  readonly matches: boolean;
  addEventListener(type: "change", listener: () => void): void;
  removeEventListener(type: "change", listener: () => void): void;
}

export interface AppearanceDeps {
  storage: Pick<Storage, "getItem" | "setItem"> | null;
  /** The system preference query, or none where the page cannot ask. */
  darkQuery: SchemeQuery | null;
  root: HTMLElement;
}

export function applyAppearance(root: HTMLElement, resolved: ResolvedAppearance): void {
  root.classList.toggle("dark", resolved === "dark");
  root.style.colorScheme = resolved;
}

export function createAppearance({ storage, darkQuery, root }: AppearanceDeps): AppearanceService {
  const listeners = new Set<() => void>();
  const snapshotOf = (choice: AppearanceChoice): AppearanceSnapshot => ({
    choice,
    resolved: resolveAppearance(choice, darkQuery?.matches === true),
  });
  let current = snapshotOf(appearanceChoiceOf(readText(storage, APPEARANCE_KEY)));
  applyAppearance(root, current.resolved);

  function refresh(choice: AppearanceChoice): void {
    const next = snapshotOf(choice);
    if (next.choice === current.choice && next.resolved === current.resolved) return;
    current = next;
    applyAppearance(root, current.resolved);
    for (const listener of [...listeners]) listener();
  }

  const onSystemChange = () => refresh(current.choice);
  darkQuery?.addEventListener("change", onSystemChange);

  return {
    get: () => current,
    update(choice) {
      if (choice === current.choice) return;
      writeText(storage, APPEARANCE_KEY, choice);
      refresh(choice);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose() {
      darkQuery?.removeEventListener("change", onSystemChange);
      listeners.clear();
    },
  };
}

/** The page's own appearance service, built once before anything is drawn. */
export function pageAppearance(storage: AppearanceDeps["storage"]): AppearanceService {
  let darkQuery: AppearanceDeps["darkQuery"] = null;
  try {
    darkQuery = typeof matchMedia === "function" ? matchMedia(DARK_QUERY) : null;
  } catch {
    darkQuery = null;
  }
  return createAppearance({ storage, darkQuery, root: document.documentElement });
}
