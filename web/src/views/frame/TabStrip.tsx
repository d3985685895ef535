// The open tabs, the "New tab" button and the tab menu.
import { methodShown } from "../../model/websocket";
import { MoreHorizontal, Plus, X } from "lucide-react";
import { type MouseEvent, type ReactNode, useEffect, useRef, useState } from "react";
import type { Tab } from "../../workbench/state";
import { labelBesideMethod } from "../../workbench/titles";
import { ConfirmDialog } from "../dialogs/ConfirmDialog";
import { NameDialog } from "../dialogs/NameDialog";
import {
  ContextMenu,
  ContextMenuContent,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuTrigger,
} from "../../ui/context-menu";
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
import { type TabActionId, tabActions, tabsClosedBy, unsavedAmong } from "./tabMenu";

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
  onRename: (tabId: string, name: string) => void;
}

/** Scrolls the strip, and only the strip, so that the tab shows whole. */
function revealInStrip(element: HTMLElement): void {
  const strip = element.parentElement;
  if (!strip) return;
  const left = element.offsetLeft - strip.offsetLeft;
  if (left < strip.scrollLeft) strip.scrollLeft = left;
  else if (left + element.offsetWidth > strip.scrollLeft + strip.clientWidth)
    strip.scrollLeft = left + element.offsetWidth - strip.clientWidth;
}

function TabButton({
  tab,
  active,
  onFocus,
  onClose,
  onRename,
  menu,
}: {
  tab: Tab;
  active: boolean;
  onFocus: () => void;
  onClose: () => void;
  onRename: () => void;
  menu: ReactNode;
}) {
  const element = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    // Never scrollIntoView: it would scroll the page as well, cutting the title bar.
    if (active && element.current) revealInStrip(element.current);
  }, [active]);
  const onAuxClick = (event: MouseEvent) => {
    if (event.button === 1) {
      event.preventDefault();
      onClose();
    }
  };
  return (
    <ContextMenu>
      <ContextMenuTrigger asChild>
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
            onDoubleClick={onRename}
            title={tab.name}
            className="flex h-full min-w-0 flex-1 items-center gap-1 rounded-md pl-2 outline-none focus-visible:ring-2 focus-visible:ring-blue-500"
          >
            <MethodBadge method={methodShown(tab.draft)} />
            <span className="min-w-0 flex-1 truncate text-left">
              {labelBesideMethod(tab.name, methodShown(tab.draft))}
            </span>
            {tab.dirty ? (
              <span
                role="img"
                aria-label="Unsaved changes"
                className="h-1.5 w-1.5 shrink-0 rounded-full bg-amber-500"
              />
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
      </ContextMenuTrigger>
      {menu}
    </ContextMenu>
  );
}

const REOPEN = commandById("reopen-tab");
const CLOSE = commandById("close-tab");

/** The keys of a command in the tab menu, written for the platform. */
function keysOf(command: typeof REOPEN, mac: boolean): string {
  return command.keys ? shortcutLabel(command.keys, mac) : "";
}

export function TabStrip(props: TabStripProps) {
  const { tabs, closedTabs, activeTabId, mac, onFocus, onClose, onNew, onReopen, onDuplicate, onRename } = props;
  const active = tabs.find((tab) => tab.id === activeTabId) ?? null;
  const context = { activeTab: active, hasClosedTabs: closedTabs.length > 0 };
  const [renaming, setRenaming] = useState<Tab | null>(null);
  const [closing, setClosing] = useState<Tab[] | null>(null);

  const run = (id: TabActionId, target: Tab | null) => {
    if (id === "rename") setRenaming(target);
    else if (id === "duplicate") {
      if (target) onDuplicate(target.id);
    } else {
      const closed = tabsClosedBy(id, tabs, target);
      // Closing several tabs with unsaved work asks first; one tab has its undo notice.
      if (closed.length > 1 && unsavedAmong(closed).length > 0) setClosing(closed);
      else if (closed.length > 0) onClose(closed.map((tab) => tab.id));
    }
  };
  const unsavedClosing = closing ? unsavedAmong(closing).length : 0;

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
            onRename={() => setRenaming(tab)}
            menu={
              <ContextMenuContent aria-label={`Actions for ${tab.name}`}>
                {tabActions(tabs, tab).map((action) => (
                  <TabMenuEntry key={action.id} separated={action.separated}>
                    <ContextMenuItem disabled={action.disabled} onSelect={() => run(action.id, tab)}>
                      {action.label}
                    </ContextMenuItem>
                  </TabMenuEntry>
                ))}
              </ContextMenuContent>
            }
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
                  <MethodBadge method={methodShown(tab.draft)} />
                  <span className="min-w-0 flex-1 truncate">{closedTabLabel(tab)}</span>
                  {index === 0 ? <DropdownMenuShortcut>{keysOf(REOPEN, mac)}</DropdownMenuShortcut> : null}
                </DropdownMenuItem>
              ))}
            </DropdownMenuSubContent>
          </DropdownMenuSub>
          {tabActions(tabs, active).map((action) => (
            <span key={action.id} className="contents">
              {action.separated ? <DropdownMenuSeparator /> : null}
              <DropdownMenuItem disabled={action.disabled} onSelect={() => run(action.id, active)}>
                {action.label}
                {action.id === "close" ? <DropdownMenuShortcut>{keysOf(CLOSE, mac)}</DropdownMenuShortcut> : null}
              </DropdownMenuItem>
            </span>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <NameDialog
        open={renaming !== null}
        title={renaming?.requestId === undefined ? "Name request" : "Rename request"}
        initialValue={renaming?.name ?? ""}
        confirmLabel="Rename"
        onOpenChange={(open) => !open && setRenaming(null)}
        onConfirm={(name) => {
          if (renaming) onRename(renaming.id, name);
          setRenaming(null);
        }}
      />
      <ConfirmDialog
        open={closing !== null}
        title={`Close ${closing?.length ?? 0} tabs?`}
        description={
          unsavedClosing === 1
            ? "One of them has unsaved changes, which are lost."
            : `${unsavedClosing} of them have unsaved changes, which are lost.`
        }
        confirmLabel="Close tabs"
        onOpenChange={(open) => !open && setClosing(null)}
        onConfirm={() => {
          if (closing) onClose(closing.map((tab) => tab.id));
          setClosing(null);
        }}
      />
    </div>
  );
}

function TabMenuEntry({ separated, children }: { separated?: boolean | undefined; children: ReactNode }) {
  return (
    <>
      {separated ? <ContextMenuSeparator /> : null}
      {children}
    </>
  );
}
