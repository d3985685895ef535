// The open tabs, the "New tab" button and the tab menu.
import { MoreHorizontal, Plus, X } from "lucide-react";
import { type MouseEvent, useEffect, useRef } from "react";
import type { Tab } from "../../workbench/state";
import { MethodBadge } from "../sidebar/MethodBadge";
import { Button } from "../../ui/button";
import { cn } from "../../ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../ui/dropdown-menu";
import {
  DropdownMenuShortcut,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
} from "../../ui/dropdown-submenu";
import { Tooltip } from "../../ui/tooltip";
import { commandById } from "./commands";
import { shortcutLabel } from "./shortcuts";
import { closedTabLabel } from "./tabLabels";

export interface TabStripProps {
  tabs: readonly Tab[];
  closedTabs: readonly Tab[];
  activeTabId: string | null;
  mac: boolean;
  onFocus: (tabId: string) => void;
  onClose: (tabIds: string[]) => void;
  onNew: () => void;
  onReopen: (tabs: Tab[]) => void;
  onDuplicate: (tabId: string) => void;
}

function TabButton({
  tab,
  active,
  onFocus,
  onClose,
}: {
  tab: Tab;
  active: boolean;
  onFocus: () => void;
  onClose: () => void;
}) {
  const element = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (active) element.current?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [active]);
  const onAuxClick = (event: MouseEvent) => {
    if (event.button === 1) {
      event.preventDefault();
      onClose();
    }
  };
  return (
    <div
      ref={element}
      data-testid="frame-tab"
      data-active={active || undefined}
      onAuxClick={onAuxClick}
      className={cn(
        "group flex h-8 max-w-[12rem] min-w-0 shrink-0 items-center rounded-md pr-1 text-sm",
        active
          ? "bg-white text-slate-900 shadow-sm ring-1 ring-slate-200 dark:bg-slate-800 dark:text-white dark:ring-slate-700"
          : "text-slate-600 hover:bg-slate-200/60 dark:text-slate-400 dark:hover:bg-slate-800/60",
      )}
    >
      <button
        type="button"
        aria-current={active ? "page" : undefined}
        onMouseDown={(event) => {
          if (event.button === 0) onFocus();
        }}
        onClick={onFocus}
        className="flex h-full min-w-0 flex-1 items-center gap-1 rounded-md pl-2 outline-none focus-visible:ring-2 focus-visible:ring-blue-500"
      >
        <MethodBadge method={tab.draft.method} />
        <span className="min-w-0 flex-1 truncate text-left">{tab.name}</span>
        {tab.dirty ? (
          <span role="img" aria-label="Unsaved changes" className="h-1.5 w-1.5 shrink-0 rounded-full bg-amber-500" />
        ) : null}
      </button>
      <button
        type="button"
        aria-label={`Close ${tab.name}`}
        onClick={onClose}
        className="ml-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded text-slate-400 outline-none hover:bg-slate-200 hover:text-slate-700 focus-visible:ring-2 focus-visible:ring-blue-500 dark:hover:bg-slate-700 dark:hover:text-slate-100"
      >
        <X className="h-3 w-3" aria-hidden />
      </button>
    </div>
  );
}

const REOPEN = commandById("reopen-tab");
const CLOSE = commandById("close-tab");

/** The keys of a command in the tab menu, written for the platform. */
function keysOf(command: typeof REOPEN, mac: boolean): string {
  return command.keys ? shortcutLabel(command.keys, mac) : "";
}

export function TabStrip(props: TabStripProps) {
  const { tabs, closedTabs, activeTabId, mac, onFocus, onClose, onNew, onReopen, onDuplicate } = props;
  const active = tabs.find((tab) => tab.id === activeTabId) ?? null;
  const saved = tabs.filter((tab) => !tab.dirty);
  const context = { activeTab: active, hasClosedTabs: closedTabs.length > 0 };
  return (
    <div className="flex min-w-0 flex-1 items-center gap-1">
      <nav aria-label="Open tabs" className="flex min-w-0 items-center gap-1 overflow-x-auto py-1">
        {tabs.map((tab) => (
          <TabButton
            key={tab.id}
            tab={tab}
            active={tab.id === activeTabId}
            onFocus={() => onFocus(tab.id)}
            onClose={() => onClose([tab.id])}
          />
        ))}
      </nav>
      <Tooltip content="New tab">
        <Button variant="ghost" size="icon" aria-label="New tab" onClick={onNew}>
          <Plus className="h-4 w-4" aria-hidden />
        </Button>
      </Tooltip>
      <DropdownMenu>
        <Tooltip content="Tab actions">
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon" aria-label="Tab actions">
              <MoreHorizontal className="h-4 w-4" aria-hidden />
            </Button>
          </DropdownMenuTrigger>
        </Tooltip>
        <DropdownMenuContent align="start" className="min-w-56">
          <DropdownMenuSub>
            <DropdownMenuSubTrigger disabled={!REOPEN.available(context)}>Recently closed</DropdownMenuSubTrigger>
            <DropdownMenuSubContent>
              {closedTabs.map((tab, index) => (
                <DropdownMenuItem key={tab.id} onSelect={() => onReopen([tab])}>
                  <MethodBadge method={tab.draft.method} />
                  <span className="min-w-0 flex-1 truncate">{closedTabLabel(tab)}</span>
                  {index === 0 ? <DropdownMenuShortcut>{keysOf(REOPEN, mac)}</DropdownMenuShortcut> : null}
                </DropdownMenuItem>
              ))}
            </DropdownMenuSubContent>
          </DropdownMenuSub>
          <DropdownMenuItem disabled={!active} onSelect={() => active && onDuplicate(active.id)}>
            Duplicate tab
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuItem disabled={!CLOSE.available(context)} onSelect={() => active && onClose([active.id])}>
            {CLOSE.label}
            <DropdownMenuShortcut>{keysOf(CLOSE, mac)}</DropdownMenuShortcut>
          </DropdownMenuItem>
          <DropdownMenuItem
            disabled={!active || tabs.length < 2}
            onSelect={() => active && onClose(tabs.filter((tab) => tab.id !== active.id).map((tab) => tab.id))}
          >
            Close other tabs
          </DropdownMenuItem>
          <DropdownMenuItem disabled={saved.length === 0} onSelect={() => onClose(saved.map((tab) => tab.id))}>
            Close saved tabs
          </DropdownMenuItem>
          <DropdownMenuItem disabled={tabs.length === 0} onSelect={() => onClose(tabs.map((tab) => tab.id))}>
            Close all tabs
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
