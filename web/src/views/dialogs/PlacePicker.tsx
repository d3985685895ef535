// Where a request or a folder goes: a collection or one of its folders, picked
// in a tree, with a new collection or a new folder made on the spot. The
// caller holds the choice and makes what is created.
import { Folder, FolderPlus, Library, Plus } from "lucide-react";
import { type KeyboardEvent, useState } from "react";
import type { Place } from "../../workbench/places";
import { Button } from "../../ui/button";
import { cn } from "../../ui/cn";
import { Input } from "../../ui/input";

export interface PlaceRow {
  kind: "collection" | "folder";
  id: string;
  name: string;
  depth: number;
  collectionId: string;
}

export function placeOf(row: PlaceRow): Place {
  return { collectionId: row.collectionId, folderId: row.kind === "folder" ? row.id : null };
}

export function samePlace(a: Place | null, b: Place | null): boolean {
  return a !== null && b !== null && a.collectionId === b.collectionId && a.folderId === b.folderId;
}

export interface PlacePickerProps {
  /** Collections and their folders in tree order. */
  rows: readonly PlaceRow[];
  value: Place | null;
  onChange: (place: Place) => void;
  /** Each gives the place made, or null when it could not be made. */
  onNewCollection: (name: string) => Place | null;
  onNewFolder: (inside: Place, name: string) => Place | null;
}

type Making = { kind: "collection" } | { kind: "folder"; inside: Place } | null;

export function PlacePicker({ rows, value, onChange, onNewCollection, onNewFolder }: PlacePickerProps) {
  const [making, setMaking] = useState<Making>(null);
  const [newName, setNewName] = useState("");
  const at = rows.findIndex((row) => samePlace(placeOf(row), value));

  const move = (event: KeyboardEvent) => {
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (step === 0 || rows.length === 0) return;
    event.preventDefault();
    const next = rows[Math.min(rows.length - 1, Math.max(0, (at < 0 ? -1 : at) + step))];
    if (next) onChange(placeOf(next));
  };

  const finish = () => {
    const name = newName.trim();
    if (name === "" || !making) return;
    const made = making.kind === "collection" ? onNewCollection(name) : onNewFolder(making.inside, name);
    if (made) onChange(made);
    setMaking(null);
    setNewName("");
  };

  return (
    <div data-slot="place-picker" className="flex min-w-0 flex-col gap-1.5">
      <span id="place-picker-label" className="text-sm font-medium">
        Place
      </span>
      <div
        role="listbox"
        aria-labelledby="place-picker-label"
        tabIndex={0}
        onKeyDown={move}
        className="flex max-h-60 flex-col overflow-y-auto rounded-md border border-slate-200 py-1 outline-none focus-visible:ring-2 focus-visible:ring-blue-500 dark:border-slate-700"
      >
        {rows.length === 0 ? (
          <p className="px-2 py-1.5 text-sm text-slate-500">No collections yet.</p>
        ) : (
          rows.map((row) => {
            const selected = samePlace(placeOf(row), value);
            const Icon = row.kind === "collection" ? Library : Folder;
            return (
              // biome-ignore lint/a11y/useKeyWithClickEvents: the list box takes the arrow keys for its options
              <div
                key={row.id}
                role="option"
                aria-selected={selected}
                data-kind={row.kind}
                tabIndex={-1}
                onClick={() => onChange(placeOf(row))}
                style={{ paddingLeft: 8 + 16 * row.depth }}
                className={cn(
                  "flex cursor-pointer items-center gap-2 py-1 pr-2 text-sm",
                  selected
                    ? "bg-blue-100 text-blue-900 dark:bg-blue-950 dark:text-blue-100"
                    : "hover:bg-slate-100 dark:hover:bg-slate-800",
                )}
              >
                <Icon
                  className={cn(
                    "h-4 w-4 shrink-0",
                    row.kind === "collection"
                      ? "text-blue-600 dark:text-blue-400"
                      : "text-amber-600 dark:text-amber-400",
                  )}
                  aria-hidden
                />
                <span className="truncate">{row.name}</span>
              </div>
            );
          })
        )}
      </div>
      {making ? (
        <Input
          autoFocus
          aria-label={making.kind === "collection" ? "New collection name" : "New folder name"}
          placeholder={making.kind === "collection" ? "New collection name" : "New folder name"}
          autoComplete="off"
          value={newName}
          onChange={(event) => setNewName(event.target.value)}
          onBlur={finish}
          onKeyDown={(event) => {
            // Enter here makes the collection or folder; it does not save yet.
            if (event.key === "Enter") {
              event.preventDefault();
              finish();
            } else if (event.key === "Escape") {
              event.preventDefault();
              event.stopPropagation();
              setMaking(null);
              setNewName("");
            }
          }}
        />
      ) : (
        <div className="flex gap-1">
          <Button size="sm" variant="ghost" onClick={() => setMaking({ kind: "collection" })}>
            <Plus className="h-3.5 w-3.5" aria-hidden />
            New collection
          </Button>
          <Button
            size="sm"
            variant="ghost"
            disabled={value === null}
            onClick={() => value && setMaking({ kind: "folder", inside: value })}
          >
            <FolderPlus className="h-3.5 w-3.5" aria-hidden />
            New folder
          </Button>
        </div>
      )}
    </div>
  );
}
