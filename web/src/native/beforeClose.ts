// The page's last changes are saved before it goes away. The window shell
// calls the hook below when the window is asked to close (or the application
// to quit) and waits for its answer; a browser grants no such wait, so there
// `pagehide` starts the save and the requests are asked to outlive the page.

/** The name the window shell calls; it must match the shell's own. */
export const BEFORE_CLOSE_HOOK = "zembraBeforeClose";

/** Saves what waits; true when saved. */
export type BeforeClose = () => Promise<boolean>;

type HookHolder = Window & { [BEFORE_CLOSE_HOOK]?: BeforeClose };

export function saveBeforeClosing(save: BeforeClose, target: Window = window): () => void {
  const holder = target as HookHolder;
  holder[BEFORE_CLOSE_HOOK] = save;
  const onHide = () => void save();
  target.addEventListener("pagehide", onHide);
  return () => {
    if (holder[BEFORE_CLOSE_HOOK] === save) delete holder[BEFORE_CLOSE_HOOK];
    target.removeEventListener("pagehide", onHide);
  };
}
