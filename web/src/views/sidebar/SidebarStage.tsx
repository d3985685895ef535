// Places the sidebar and its companions around the workbench until the
// application frame does: the sidebar at the left, a title row with both
// environment selectors and the quick look, the environment editor in place of
// the main area in environments mode, quick open and the import dialog.
import type { ReactNode } from "react";
import { useStore } from "../../workbench/StoreProvider";
import { EnvironmentEditor } from "../environments/EnvironmentEditor";
import { EnvironmentSelector } from "../environments/EnvironmentSelector";
import { QuickLook } from "../environments/QuickLook";
import { ImportDialog } from "../importing/ImportDialog";
import { QuickOpen } from "../quickopen/QuickOpen";
import { PanelToggle } from "./ModeRail";
import { Sidebar } from "./Sidebar";

export function SidebarStage({ children }: { children: ReactNode }) {
  const store = useStore();
  const { state } = store;
  return (
    <div data-testid="sidebar-stage" className="flex h-screen min-h-0">
      <aside className={`shrink-0 border-r border-slate-200 dark:border-slate-800 ${state.panelOpen ? "w-72" : ""}`}>
        <Sidebar />
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <header
          data-testid="title-bar"
          className="flex h-10 shrink-0 items-center gap-2 border-b border-slate-200 px-3 dark:border-slate-800"
        >
          {state.panelOpen ? null : <PanelToggle open={false} onToggle={store.setPanel} />}
          <span className="flex-1" />
          <EnvironmentSelector />
          <QuickLook />
          <span data-testid="status-environment">
            <EnvironmentSelector look="bar" />
          </span>
        </header>
        <div className="min-h-0 flex-1 overflow-hidden">
          {state.mode === "environments" ? <EnvironmentEditor /> : children}
        </div>
      </div>
      <QuickOpen />
      <ImportDialog />
    </div>
  );
}
