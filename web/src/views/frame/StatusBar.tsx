// The strip along the bottom: environment and save status at the left, the
// response summary at the right.
import { useStore } from "../StoreProvider";
import { saveStatusText } from "../../workbench/persistence";
import type { Tab } from "../../workbench/state";
import { EnvironmentSelector } from "../environments/EnvironmentSelector";
import { cn } from "../../ui/cn";
import { ConnectedResponseSummary } from "../workbench/WorkbenchView";

/** On narrow windows the bar only appears when it has something to say. */
export function statusBarShown(wide: boolean, tab: Tab | null): boolean {
  if (wide) return true;
  return tab !== null && (tab.response !== null || tab.historyMeta !== null || tab.sending || tab.error !== null);
}

export function StatusBar({ wide }: { wide: boolean }) {
  const { activeTab, state } = useStore();
  if (!statusBarShown(wide, activeTab)) return null;
  const failed = state.lastSave === "error";
  return (
    <footer
      data-testid="status-bar"
      className="flex h-6 shrink-0 items-center gap-3 border-t border-slate-200 bg-slate-50 px-2 text-xs text-slate-600 dark:border-slate-800 dark:bg-slate-950 dark:text-slate-400"
    >
      {wide ? (
        <>
          <EnvironmentSelector look="bar" />
          <span data-testid="save-status" className="flex items-center gap-1.5">
            <span
              aria-hidden="true"
              className={cn("h-1.5 w-1.5 rounded-full", failed ? "bg-red-500" : "bg-emerald-500")}
            />
            {saveStatusText(state.lastSave, state.saveWarning)}
          </span>
        </>
      ) : null}
      <div aria-live="polite" aria-atomic="true" className="ml-auto flex items-center">
        <ConnectedResponseSummary />
      </div>
    </footer>
  );
}
