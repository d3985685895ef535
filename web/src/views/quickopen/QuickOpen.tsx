// A search box over the workspace's requests and the commands offered here,
// dismissed as soon as a choice is made. Every match is listed; only the rows
// in view are drawn, so a workspace of thousands of requests types as quickly
// as a small one.
import { methodShown } from "../../model/websocket";
import { type KeyboardEvent, useId, useMemo, useRef, useState } from "react";
import { Folder } from "lucide-react";
import type { Collection, CollectionFolder, SavedRequest } from "../../model/documents";
import { labelBesideMethod } from "../../workbench/titles";
import { focusEmptyUrlField } from "../editor/UrlField";
import { RowList } from "../rows/RowList";
import { useStore } from "../StoreProvider";
import { type CommandId, runCommand } from "../frame/commands";
import { MethodBadge } from "../sidebar/MethodBadge";
import { CommandDialog, CommandSearch } from "../../ui/command";
import {
  folderItems,
  moveHighlight,
  type QuickOpenItem,
  type QuickOpenRow,
  quickOpenRows,
  rankQuickOpen,
  requestItems,
} from "./quickOpenItems";
import { useQuickOpenShortcut } from "./useQuickOpenShortcut";

const ROW_HEIGHT = 32;
/** Rows a page key moves by: about one view of the list. */
const PAGE_ROWS = 10;

export interface QuickOpenProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  workspaceId: string;
  collections: readonly Collection[];
  /** Absent: no folders are offered. */
  folders?: readonly CollectionFolder[];
  requests: readonly SavedRequest[];
  onCommand: (id: CommandId) => void;
  onOpenRequest: (id: string) => void;
  /** Shows a folder in the tree, unfolded and picked out. */
  onRevealFolder?: (id: string) => void;
}

export function QuickOpenView(props: QuickOpenProps) {
  // After a choice the focus goes where the choice leads (a new tab's URL field), not back.
  const chose = useRef(false);
  const menuProps: QuickOpenProps = {
    ...props,
    onCommand: (id) => {
      chose.current = true;
      props.onCommand(id);
    },
    onOpenRequest: (id) => {
      chose.current = true;
      props.onOpenRequest(id);
    },
    onRevealFolder: (id) => {
      chose.current = true;
      props.onRevealFolder?.(id);
    },
  };
  return (
    <CommandDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Search"
      description="Search collections and requests"
      onCloseAutoFocus={(event) => {
        if (chose.current) {
          event.preventDefault();
          focusEmptyUrlField();
        }
        chose.current = false;
      }}
    >
      {props.open ? <QuickOpenMenu {...menuProps} /> : null}
    </CommandDialog>
  );
}

const NO_FOLDERS: readonly CollectionFolder[] = [];

const STEPS: Record<string, number | "first" | "last"> = {
  ArrowDown: 1,
  ArrowUp: -1,
  PageDown: PAGE_ROWS,
  PageUp: -PAGE_ROWS,
  Home: "first",
  End: "last",
};

function QuickOpenMenu({
  onOpenChange,
  workspaceId,
  collections,
  folders = NO_FOLDERS,
  requests,
  onCommand,
  onOpenRequest,
  onRevealFolder = () => undefined,
}: QuickOpenProps) {
  const listId = useId();
  const [query, setQuery] = useState("");
  const items = useMemo(
    () => requestItems(workspaceId, collections, requests, folders),
    [workspaceId, collections, requests, folders],
  );
  const folderList = useMemo(() => folderItems(workspaceId, collections, folders), [workspaceId, collections, folders]);
  const rows = useMemo(() => quickOpenRows(rankQuickOpen(items, query, folderList)), [items, query, folderList]);
  // The highlight belongs to one list of rows; a new query starts at its best match.
  const [picked, setPicked] = useState<{ rows: QuickOpenRow[]; index: number } | null>(null);
  const highlighted = picked?.rows === rows ? picked.index : moveHighlight(rows, -1, "first");
  const highlight = (index: number) => setPicked({ rows, index });
  const optionId = (index: number) => `${listId}-${index}`;

  const choose = (item: QuickOpenItem) => {
    if (item.kind === "command") onCommand(item.command);
    else if (item.kind === "folder") onRevealFolder(item.folder.id);
    else onOpenRequest(item.request.id);
    onOpenChange(false);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const step = STEPS[event.key];
    if (step !== undefined) {
      event.preventDefault();
      highlight(moveHighlight(rows, highlighted, step));
      return;
    }
    const row = rows[highlighted];
    if (event.key === "Enter" && row?.kind === "item") {
      event.preventDefault();
      choose(row.item);
    }
  };

  const renderRow = (index: number) => {
    const row = rows[index];
    if (!row) return null;
    if (row.kind === "heading") {
      return (
        <div role="presentation" className="px-3 pt-2.5 pb-1 text-xs font-medium text-slate-500">
          {row.text}
        </div>
      );
    }
    const selected = index === highlighted;
    return (
      // The keys are the search field's: an option is reached through its active descendant.
      // biome-ignore lint/a11y/useKeyWithClickEvents: see above
      <div
        role="option"
        tabIndex={-1}
        id={optionId(index)}
        aria-selected={selected}
        data-slot="command-item"
        data-selected={selected}
        className="mx-1 flex h-full cursor-default items-center gap-2 rounded px-2 text-sm select-none data-[selected=true]:bg-slate-100 dark:data-[selected=true]:bg-slate-800"
        onPointerMove={() => {
          if (!selected) highlight(index);
        }}
        onClick={() => choose(row.item)}
      >
        {row.item.kind === "request" ? (
          <>
            <MethodBadge method={methodShown(row.item.request)} />{" "}
            <span className="min-w-0 truncate">
              {labelBesideMethod(row.item.request.name, methodShown(row.item.request))}
            </span>
            <ItemPath path={row.item.path} />
          </>
        ) : row.item.kind === "folder" ? (
          <>
            <Folder className="h-4 w-4 shrink-0 text-amber-600 dark:text-amber-400" aria-hidden />
            <span className="min-w-0 truncate">{row.item.folder.name}</span>
            <ItemPath path={row.item.path} />
          </>
        ) : (
          row.item.text
        )}
      </div>
    );
  };

  return (
    <div data-slot="command" className="flex flex-col">
      <CommandSearch
        role="combobox"
        aria-label="Search collections and requests"
        aria-expanded
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={highlighted >= 0 ? optionId(highlighted) : undefined}
        placeholder="Search collections and requests"
        autoFocus
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={onKeyDown}
      />
      {rows.length === 0 ? (
        <div data-slot="command-empty" className="py-6 text-center text-sm text-slate-500">
          No matches.
        </div>
      ) : (
        <RowList
          id={listId}
          role="listbox"
          label="Requests and actions"
          testId="quick-open-list"
          className="max-h-[min(420px,60svh)] py-1"
          count={rows.length}
          rowHeight={ROW_HEIGHT}
          reveal={highlighted}
          renderRow={renderRow}
        />
      )}
    </div>
  );
}

/** Where the item is, muted at the row's end. */
function ItemPath({ path }: { path: string }) {
  if (path === "") return null;
  return (
    <span className="ml-auto max-w-[50%] shrink-0 truncate pl-2 text-xs text-slate-500 dark:text-slate-400">
      {path}
    </span>
  );
}

/** Quick open on the workbench store: `paletteOpen` shows it, any choice or dismissal hides it. */
export function QuickOpen() {
  const store = useStore();
  const { state } = store;
  useQuickOpenShortcut(state.paletteOpen, store.setPalette);
  return (
    <QuickOpenView
      open={state.paletteOpen}
      onOpenChange={store.setPalette}
      workspaceId={state.workspaceId}
      collections={state.collections}
      folders={state.folders}
      requests={state.requests}
      onCommand={(id) => runCommand(id, store)}
      onOpenRequest={store.openRequest}
      onRevealFolder={store.revealFolder}
    />
  );
}
