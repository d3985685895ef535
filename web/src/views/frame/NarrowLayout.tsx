// Narrow windows: a header, one pane at a time, and the "Panels" bar.
import { useStore } from "../StoreProvider";
import type { MobilePane } from "../../workbench/state";
import { EnvironmentSelector } from "../environments/EnvironmentSelector";
import { cn } from "../../ui/cn";
import { FrameSidebar } from "./FrameSidebar";
import { MainColumn } from "./MainColumn";
import { StatusBar } from "./StatusBar";
import type { LayoutProps } from "./WideLayout";
import { WorkspaceSelector } from "./WorkspaceSelector";

const PANES: ReadonlyArray<{ pane: MobilePane; label: string }> = [
  { pane: "request", label: "Request" },
  { pane: "response", label: "Response" },
  { pane: "collections", label: "Collections" },
];

export function NarrowLayout({ section, onSection }: LayoutProps) {
  const store = useStore();
  const { state } = store;
  return (
    <div className="flex h-screen flex-col">
      <header
        data-window-drag=""
        data-testid="narrow-header"
        className="flex h-11 shrink-0 items-center gap-2 border-b border-slate-200 bg-slate-50 px-2 dark:border-slate-800 dark:bg-slate-900/60"
      >
        <img src="/favicon.svg" alt="Zembra" width={22} height={22} className="shrink-0" />
        <WorkspaceSelector
          workspaces={state.workspaces}
          workspaceId={state.workspaceId}
          onChoose={store.setWorkspace}
          className="max-w-[30%]"
        />
        <div className="ml-auto flex max-w-[46%] min-w-0 justify-end">
          <EnvironmentSelector className="max-w-full" />
        </div>
      </header>
      <div className="flex min-h-0 flex-1 flex-col">
        {state.mobilePane === "collections" ? (
          <FrameSidebar wide={false} section={section} onSection={onSection} />
        ) : (
          <MainColumn wide={false} section={section} onSection={onSection} />
        )}
      </div>
      <StatusBar wide={false} />
      <nav
        aria-label="Panels"
        className="flex h-12 shrink-0 items-stretch border-t border-slate-200 bg-slate-50 dark:border-slate-800 dark:bg-slate-950"
      >
        {PANES.map(({ pane, label }) => (
          <button
            key={pane}
            type="button"
            aria-pressed={state.mobilePane === pane}
            onClick={() => store.setMobilePane(pane)}
            className={cn(
              "flex-1 text-sm outline-none focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:ring-inset",
              state.mobilePane === pane
                ? "font-semibold text-blue-600 dark:text-blue-400"
                : "text-slate-500 dark:text-slate-400",
            )}
          >
            {label}
          </button>
        ))}
      </nav>
    </div>
  );
}
