// The tree of collections, folders and requests, drawn through the row list.
import { ChevronRight, Folder, FolderOpen, Library, MoreHorizontal } from "lucide-react";
import { memo, type PointerEvent, useState } from "react";
import { RowList } from "../rows/RowList";
import { Button } from "../../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../ui/dropdown-menu";
import { Tooltip } from "../../ui/tooltip";
import { MethodBadge } from "./MethodBadge";
import { type RowAction, rowActions } from "./rowActions";
import { rowIndent, type TreeRow } from "./treeRows";

export interface CollectionsTreeProps {
  rows: readonly TreeRow[];
  activeRequestId: string | undefined;
  rowHeight: number;
  /** On wide windows the actions button shows only on pointing or focus. */
  wide: boolean;
  onToggle: (id: string) => void;
  onOpen: (id: string) => void;
  onAction: (action: RowAction, row: TreeRow) => void;
}

export function CollectionsTree({
  rows,
  activeRequestId,
  rowHeight,
  wide,
  onToggle,
  onOpen,
  onAction,
}: CollectionsTreeProps) {
  if (rows.length === 0) {
    return <p className="px-3 py-4 text-sm text-slate-500">No collections yet.</p>;
  }
  return (
    <RowList
      count={rows.length}
      rowHeight={rowHeight}
      label="Collections"
      testId="collections-tree"
      className="h-full"
      renderRow={(index) => {
        const row = rows[index];
        if (!row) return null;
        return (
          <TreeRowView
            row={row}
            active={row.kind === "request" && row.id === activeRequestId}
            wide={wide}
            onToggle={onToggle}
            onOpen={onOpen}
            onAction={onAction}
          />
        );
      }}
    />
  );
}

interface TreeRowViewProps {
  row: TreeRow;
  active: boolean;
  wide: boolean;
  onToggle: (id: string) => void;
  onOpen: (id: string) => void;
  onAction: (action: RowAction, row: TreeRow) => void;
}

const TreeRowView = memo(function TreeRowView({ row, active, wide, onToggle, onOpen, onAction }: TreeRowViewProps) {
  const container = row.kind !== "request";
  const FolderIcon = row.expanded ? FolderOpen : Folder;
  return (
    <div
      data-slot="tree-row"
      data-kind={row.kind}
      data-active={active || undefined}
      className={`group flex h-full items-center pr-1 text-sm ${active ? "bg-blue-100 text-blue-900 dark:bg-blue-950 dark:text-blue-100" : "hover:bg-slate-100 dark:hover:bg-slate-800/60"}`}
    >
      <button
        type="button"
        className="flex h-full min-w-0 flex-1 items-center gap-1.5 text-left outline-none focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:ring-inset"
        style={{ paddingLeft: rowIndent(row.depth) }}
        aria-expanded={container ? row.expanded : undefined}
        onClick={() => (container ? onToggle(row.id) : onOpen(row.id))}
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
              <span className="truncate">{row.name}</span>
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
