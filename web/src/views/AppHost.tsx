// A small host for the workbench until the application frame takes over: the
// start sequence's screens, a row of open tabs, the two panes and the status bar.
import { Plus } from "lucide-react";
import { StoreProvider, useStore } from "../workbench/StoreProvider";
import { Button } from "./ui/button";
import { cn } from "./ui/cn";
import { Spinner } from "./ui/spinner";
import { SidebarStage } from "./sidebar/SidebarStage";
import { Toaster } from "./ui/toast";
import { ConnectedRequestEditor, ConnectedResponsePane, ConnectedResponseSummary } from "./workbench/WorkbenchView";

function FailureScreen() {
  const { session, retryStart } = useStore();
  if (session.phase !== "failed") return null;
  const { screen } = session;
  return (
    <main className="flex h-screen flex-col items-center justify-center gap-3 p-6 text-center">
      <h1 className="text-lg font-semibold">{screen.title}</h1>
      <p className="max-w-md text-sm text-slate-600 dark:text-slate-300">{screen.text}</p>
      <p className="font-mono text-xs text-slate-500">{screen.message}</p>
      <div className="flex gap-2">
        {screen.choices.map((choice) => (
          <Button key={choice.label} onClick={() => retryStart(choice.dropLocked)}>
            {choice.label}
          </Button>
        ))}
      </div>
    </main>
  );
}

function TabRow() {
  const { state, focusTab, newRequest } = useStore();
  return (
    <nav aria-label="Open tabs" className="flex items-center gap-1 overflow-x-auto border-b border-slate-200 px-2 py-1 dark:border-slate-800">
      {state.tabs.map((tab) => (
        <button
          key={tab.id}
          type="button"
          aria-current={tab.id === state.activeTabId ? "page" : undefined}
          onClick={() => focusTab(tab.id)}
          className={cn(
            "max-w-48 truncate rounded px-2 py-1 text-xs",
            tab.id === state.activeTabId
              ? "bg-slate-200 text-slate-900 dark:bg-slate-800 dark:text-slate-100"
              : "text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-900",
          )}
        >
          {tab.dirty ? `${tab.name} •` : tab.name}
        </button>
      ))}
      <Button variant="ghost" size="sm" onClick={newRequest}>
        <Plus className="size-3.5" aria-hidden="true" />
        New request
      </Button>
    </nav>
  );
}

function Workbench() {
  return (
    <SidebarStage>
      <main data-testid="workbench" className="flex h-full flex-col">
        <TabRow />
        <div className="grid min-h-0 flex-1 grid-cols-2 divide-x divide-slate-200 dark:divide-slate-800">
          <div className="min-h-0 min-w-0">
            <ConnectedRequestEditor />
          </div>
          <div className="flex min-h-0 min-w-0 flex-col">
            <ConnectedResponsePane />
          </div>
        </div>
        <footer className="flex h-7 items-center justify-end border-t border-slate-200 px-3 text-xs text-slate-500 dark:border-slate-800 dark:text-slate-400">
          <ConnectedResponseSummary />
        </footer>
      </main>
    </SidebarStage>
  );
}

function Session() {
  const { session } = useStore();
  if (session.phase === "loading") {
    return (
      <div role="status" aria-label="Loading" className="flex h-screen items-center justify-center">
        <Spinner className="size-6 text-slate-400" />
      </div>
    );
  }
  if (session.phase === "failed") return <FailureScreen />;
  return <Workbench />;
}

export function AppHost() {
  return (
    <StoreProvider>
      <div className="h-screen bg-white text-slate-900 dark:bg-[#0b0f17] dark:text-slate-100">
        <Session />
      </div>
      <Toaster />
    </StoreProvider>
  );
}
