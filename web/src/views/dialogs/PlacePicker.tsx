// Where a request goes: one of the workspace's collections, or a new one
// named here. The choice is the caller's; this only draws it.
import { Library, Plus } from "lucide-react";
import { useId } from "react";
import { Input } from "../../ui/input";

export type PlaceChoice = { kind: "collection"; collectionId: string } | { kind: "new-collection"; name: string };

/** The first collection when there is one, else a new collection. */
export function firstChoice(collections: ReadonlyArray<{ id: string }>): PlaceChoice {
  const [first] = collections;
  return first ? { kind: "collection", collectionId: first.id } : { kind: "new-collection", name: "" };
}

export interface PlacePickerProps {
  /** In tree order. */
  collections: ReadonlyArray<{ id: string; name: string }>;
  value: PlaceChoice;
  onChange: (choice: PlaceChoice) => void;
}

const OPTION_CLASS =
  "flex cursor-pointer items-center gap-2 rounded px-2 py-1.5 text-sm hover:bg-slate-100 has-[:focus-visible]:bg-slate-100 dark:hover:bg-slate-800 dark:has-[:focus-visible]:bg-slate-800";

export function PlacePicker({ collections, value, onChange }: PlacePickerProps) {
  const group = useId();
  const newName = value.kind === "new-collection" ? value.name : "";
  return (
    <fieldset data-slot="place-picker" className="flex min-w-0 flex-col gap-1">
      <legend className="mb-1 text-sm font-medium">Collection</legend>
      <div className="flex max-h-56 flex-col gap-0.5 overflow-y-auto">
        {collections.map((collection) => (
          <label key={collection.id} className={OPTION_CLASS}>
            <input
              type="radio"
              name={group}
              className="accent-blue-600"
              checked={value.kind === "collection" && value.collectionId === collection.id}
              onChange={() => onChange({ kind: "collection", collectionId: collection.id })}
            />
            <Library className="h-4 w-4 shrink-0 text-blue-600 dark:text-blue-400" aria-hidden />
            <span className="truncate">{collection.name}</span>
          </label>
        ))}
        <label className={OPTION_CLASS}>
          <input
            type="radio"
            name={group}
            className="accent-blue-600"
            checked={value.kind === "new-collection"}
            onChange={() => onChange({ kind: "new-collection", name: newName })}
          />
          <Plus className="h-4 w-4 shrink-0" aria-hidden />
          <span>New collection</span>
        </label>
      </div>
      {value.kind === "new-collection" ? (
        <Input
          aria-label="Collection name"
          placeholder="Collection name"
          autoComplete="off"
          value={value.name}
          onChange={(event) => onChange({ kind: "new-collection", name: event.target.value })}
        />
      ) : null}
    </fieldset>
  );
}
