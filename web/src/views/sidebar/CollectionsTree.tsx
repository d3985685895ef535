// The tree of collections, folders and requests, drawn through the row list:
// rows open or fold on a press, rename on a double click or F2, move by drag
// and drop, and offer their actions on "…" and on a right click.
import { ChevronRight, Folder, FolderOpen, Library, MoreHorizontal } from "lucide-react";
import { type DragEvent, memo, type PointerEvent, useEffect, useRef, useState } from "react";
import type { ItemRef } from "../../workbench/moves";
import { labelBesideMethod } from "../../workbench/titles";
import { Button } from "../../ui/button";
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "../../ui/context-menu";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../ui/dropdown-menu";
import { Tooltip } from "../../ui/tooltip";
import { RowList } from "../rows/RowList";
import { MethodBadge } from "./MethodBadge";
import { type RowAction, rowActions } from "./rowActions";
import { type DropPosition, dropPosition } from "./treeDrop";
import { rowIndent, type TreeRow } from "./treeRows";

/** How long a dragged row rests over a folded collection or folder before it opens. */
export const EXPAND_ON_HOVER_MS = 600;

export interface CollectionsTreeProps {
  rows: readonly TreeRow[];
  activeRequestId: string | undefined;
  /** A collection or folder picked out from quick open: shown, marked and focused. */
  selectedId?: string | null;
  rowHeight: number;
  /** On wide windows the actions button shows only on pointing or focus. */
  wide: boolean;
  onToggle: (id: string) => void;
  onOpen: (id: string) => void;
  onAction: (action: RowAction, row: TreeRow) => void;
  /** Whether the dragged item may land there. */
  canDrop: (dragged: ItemRef, over: TreeRow, position: DropPosition) => boolean;
  onDrop: (dragged: ItemRef, over: TreeRow, position: DropPosition) => void;
}

interface DropMark {
  rowId: string;
  position: DropPosition;
}

export function CollectionsTree({
  rows,
  activeRequestId,
  selectedId = null,
  rowHeight,
  wide,
  onToggle,
  onOpen,
  onAction,
  canDrop,
  onDrop,
}: CollectionsTreeProps) {
  const selectedRow = selectedId === null ? -1 : rows.findIndex((row) => row.id === selectedId);
  const list = useRef<HTMLDivElement>(null);
  // Once it is drawn, the picked-out row takes the focus, so F2 renames it and the arrows go on from it.
  useEffect(() => {
    if (selectedRow < 0) return;
    const frame = requestAnimationFrame(() => {
      list.current?.querySelector<HTMLButtonElement>(`[data-row-id="${CSS.escape(selectedId ?? "")}"] button`)?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [selectedId, selectedRow]);
  const dragged = useRef<ItemRef | null>(null);
  const expandTimer = useRef<{ rowId: string; timer: ReturnType<typeof setTimeout> } | null>(null);
  const [mark, setMark] = useState<DropMark | null>(null);
  const [menuRow, setMenuRow] = useState<TreeRow | null>(null);

  const stopExpanding = () => {
    if (expandTimer.current) clearTimeout(expandTimer.current.timer);
    expandTimer.current = null;
  };
  const endDrag = () => {
    dragged.current = null;
    stopExpanding();
    setMark(null);
  };

  const drag = {
    start(row: TreeRow, event: DragEvent) {
      dragged.current = { kind: row.kind, id: row.id };
      event.dataTransfer.effectAllowed = "move";
      event.dataTransfer.setData("text/plain", row.name);
    },
    over(row: TreeRow, event: DragEvent<HTMLElement>) {
      const item = dragged.current;
      if (!item) return;
      const box = event.currentTarget.getBoundingClientRect();
      const position = dropPosition(row, event.clientY - box.top, box.height);
      if (!canDrop(item, row, position)) {
        if (mark) setMark(null);
        return;
      }
      event.preventDefault();
      event.dataTransfer.dropEffect = "move";
      if (mark?.rowId !== row.id || mark.position !== position) setMark({ rowId: row.id, position });
      // A folded place opens once the dragged row rests over it.
      if (row.kind !== "request" && !row.expanded && position === "inside") {
        if (expandTimer.current?.rowId !== row.id) {
          stopExpanding();
          expandTimer.current = { rowId: row.id, timer: setTimeout(() => onToggle(row.id), EXPAND_ON_HOVER_MS) };
        }
      } else stopExpanding();
    },
    drop(row: TreeRow, event: DragEvent<HTMLElement>) {
      const item = dragged.current;
      endDrag();
      if (!item) return;
      event.preventDefault();
      const box = event.currentTarget.getBoundingClientRect();
      const position = dropPosition(row, event.clientY - box.top, box.height);
      if (canDrop(item, row, position)) onDrop(item, row, position);
    },
    end: endDrag,
  };

  if (rows.length === 0) {
    return <p className="px-3 py-4 text-sm text-slate-500">No collections yet.</p>;
  }
  return (
    <ContextMenu
      onOpenChange={(open) => {
        if (!open) setMenuRow(null);
      }}
    >
      <ContextMenuTrigger
        asChild
        onContextMenu={(event) => {
          const id = (event.target as HTMLElement).closest("[data-row-id]")?.getAttribute("data-row-id");
          const row = rows.find((candidate) => candidate.id === id) ?? null;
          // Only rows have a menu; the empty space below them has none.
          if (!row) event.preventDefault();
          setMenuRow(row);
        }}
      >
        <div ref={list} className="h-full">
          <RowList
            count={rows.length}
            rowHeight={rowHeight}
            reveal={selectedRow < 0 ? null : selectedRow}
            label="Collections"
            testId="collections-tree"
            className="h-full"
            renderRow={(index) => {
              const row = rows[index];
              if (!row) return null;
              return (
                <TreeRowView
                  row={row}
                  active={row.kind === "request" ? row.id === activeRequestId : row.id === selectedId}
                  wide={wide}
                  mark={mark?.rowId === row.id ? mark.position : null}
                  onToggle={onToggle}
                  onOpen={onOpen}
                  onAction={onAction}
                  drag={drag}
                />
              );
            }}
          />
        </div>
      </ContextMenuTrigger>
      {menuRow ? (
        <ContextMenuContent aria-label={`Actions for ${menuRow.name}`}>
          {rowActions(menuRow.kind).map(({ action, label }) => (
            <ContextMenuItem key={action} destructive={action === "delete"} onSelect={() => onAction(action, menuRow)}>
              {label}
            </ContextMenuItem>
          ))}
        </ContextMenuContent>
      ) : null}
    </ContextMenu>
  );
}

interface RowDrag {
  start(row: TreeRow, event: DragEvent): void;
  over(row: TreeRow, event: DragEvent<HTMLElement>): void;
  drop(row: TreeRow, event: DragEvent<HTMLElement>): void;
  end(): void;
}

interface TreeRowViewProps {
  row: TreeRow;
  active: boolean;
  wide: boolean;
  mark: DropPosition | null;
  onToggle: (id: string) => void;
  onOpen: (id: string) => void;
  onAction: (action: RowAction, row: TreeRow) => void;
  drag: RowDrag;
}

const MARKS: Record<DropPosition, string> = {
  before: "shadow-[inset_0_2px_0_0_var(--color-blue-500)]",
  after: "shadow-[inset_0_-2px_0_0_var(--color-blue-500)]",
  inside: "bg-blue-50 ring-1 ring-blue-500 ring-inset dark:bg-blue-950/60",
};

const TreeRowView = memo(function TreeRowView({
  row,
  active,
  wide,
  mark,
  onToggle,
  onOpen,
  onAction,
  drag,
}: TreeRowViewProps) {
  const container = row.kind !== "request";
  const FolderIcon = row.expanded ? FolderOpen : Folder;
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: dragging is the pointer's way to move a row; Move to… is the keyboard's
    <div
      data-slot="tree-row"
      data-kind={row.kind}
      data-row-id={row.id}
      data-active={active || undefined}
      data-drop={mark ?? undefined}
      draggable
      onDragStart={(event) => drag.start(row, event)}
      onDragOver={(event) => drag.over(row, event)}
      onDrop={(event) => drag.drop(row, event)}
      onDragEnd={drag.end}
      className={`group flex h-full items-center pr-1 text-sm ${active ? "bg-blue-100 text-blue-900 dark:bg-blue-950 dark:text-blue-100" : "hover:bg-slate-100 dark:hover:bg-slate-800/60"} ${mark ? MARKS[mark] : ""}`}
    >
      <button
        type="button"
        className="flex h-full min-w-0 flex-1 items-center gap-1.5 text-left outline-none focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:ring-inset"
        style={{ paddingLeft: rowIndent(row.depth) }}
        aria-expanded={container ? row.expanded : undefined}
        onClick={(event) => {
          // The second press of a double click renames; it neither opens nor folds again.
          if (event.detail > 1) return;
          if (container) onToggle(row.id);
          else onOpen(row.id);
        }}
        onDoubleClick={() => onAction("rename", row)}
        onKeyDown={(event) => {
          if (event.key === "F2") {
            event.preventDefault();
            onAction("rename", row);
          }
        }}
      >
        {container ? (
          <>
            <ChevronRight
              className={`h-3.5 w-3.5 shrink-0 text-slate-400 transition-transform ${row.expanded ? "rotate-90" : ""}`}
              aria-hidden
            />
            {row.kind === "collection" ? (
              <Library className="h-4 w-4 shrink-0 text-blue-600 dark:text-blue-400" aria-hidden />
            ) : (
              <FolderIcon className="h-4 w-4 shrink-0 text-amber-600 dark:text-amber-400" aria-hidden />
            )}
            <span className={`truncate ${row.kind === "collection" ? "font-medium" : ""}`}>{row.name}</span>
          </>
        ) : (
          <>
            <MethodBadge method={row.method ?? "GET"} />{" "}
            {row.deprecated ? (
              <Tooltip content="Deprecated">
                <span className="truncate text-slate-400 line-through">
                  {row.name}
                  <span className="sr-only"> Deprecated</span>
                </span>
              </Tooltip>
            ) : (
              <span className="truncate">{labelBesideMethod(row.name, row.method ?? "GET")}</span>
            )}
          </>
        )}
      </button>
      <RowActionsMenu row={row} wide={wide} onAction={onAction} />
    </div>
  );
});

/**
 * A row's actions button. The menu behind it is only built once it is first
 * opened: a large tree draws many rows, and a menu per row costs more to
 * build than the row itself.
 */
function RowActionsMenu({ row, wide, onAction }: Pick<TreeRowViewProps, "row" | "wide" | "onAction">) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [built, setBuilt] = useState(false);
  const build = () => {
    setBuilt(true);
    setMenuOpen(true);
  };
  const button = (
    <Button
      variant="ghost"
      size="icon"
      aria-label={`Actions for ${row.name}`}
      className={`h-6 w-6 ${wide ? "opacity-0 group-hover:opacity-100 focus-visible:opacity-100 data-[state=open]:opacity-100" : ""}`}
      {...(built
        ? {}
        : {
            // As the built menu's trigger does: a primary press opens it, and so do the keys (as a click).
            onPointerDown: (event: PointerEvent<HTMLButtonElement>) => {
              if (event.button !== 0 || event.ctrlKey) return;
              event.preventDefault();
              build();
            },
            onClick: build,
          })}
    >
      <MoreHorizontal className="h-4 w-4" aria-hidden />
    </Button>
  );
  if (!built) return button;
  return (
    <DropdownMenu open={menuOpen} onOpenChange={setMenuOpen}>
      <DropdownMenuTrigger asChild>{button}</DropdownMenuTrigger>
      <DropdownMenuContent align="start">
        {rowActions(row.kind).map(({ action, label }) => (
          <DropdownMenuItem key={action} destructive={action === "delete"} onSelect={() => onAction(action, row)}>
            {label}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
