// The first save of a draft: its name (started from its method and path) and
// the collection or folder to keep it in.
import { useEffect, useMemo, useState } from "react";
import type { Place } from "../../workbench/places";
import { draftName } from "../../workbench/titles";
import { useStore } from "../StoreProvider";
import { NameDialog } from "./NameDialog";
import { PlacePicker, type PlacePickerProps, type PlaceRow, placeOf, samePlace } from "./PlacePicker";
import { placeRows } from "./placeRows";

export interface PlaceDialogProps extends Omit<PlacePickerProps, "value" | "onChange"> {
  open: boolean;
  /** The place chosen when the dialog opens, if it is still there; else the first one. */
  initialPlace: Place | null;
  onOpenChange: (open: boolean) => void;
}

/** The chosen place, started again at each opening. */
export function useChosenPlace(open: boolean, rows: readonly PlaceRow[], initial: Place | null) {
  const [place, setPlace] = useState<Place | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: only an opening starts the choice again
  useEffect(() => {
    if (!open) return;
    const first = rows[0];
    const kept = rows.some((row) => samePlace(placeOf(row), initial));
    setPlace(kept ? initial : first ? placeOf(first) : null);
  }, [open]);
  return [place, setPlace] as const;
}

export interface SaveRequestDialogProps extends PlaceDialogProps {
  /** The draft's name, to start from. */
  name: string;
  onSave: (name: string, place: Place) => void;
}

export function SaveRequestDialogView({
  open,
  name,
  rows,
  initialPlace,
  onSave,
  onOpenChange,
  ...making
}: SaveRequestDialogProps) {
  const [place, setPlace] = useChosenPlace(open, rows, initialPlace);
  return (
    <NameDialog
      open={open}
      title="Save request"
      description="Name the request and choose the collection or folder to keep it in."
      initialValue={name}
      confirmLabel="Save"
      confirmDisabled={place === null}
      onOpenChange={onOpenChange}
      onConfirm={(confirmed) => {
        if (place) onSave(confirmed, place);
      }}
    >
      <PlacePicker rows={rows} value={place} onChange={setPlace} {...making} />
    </NameDialog>
  );
}

export interface PlaceMakers {
  createCollection(name: string): string | null;
  createFolder(collectionId: string, parentId: string | null, name: string): string | null;
}

/** Making places from a picker: a new collection, or a folder inside the chosen place. */
export function placeMaking(store: PlaceMakers): Pick<PlacePickerProps, "onNewCollection" | "onNewFolder"> {
  return {
    onNewCollection(name: string): Place | null {
      const collectionId = store.createCollection(name);
      return collectionId === null ? null : { collectionId, folderId: null };
    },
    onNewFolder(inside: Place, name: string): Place | null {
      const folderId = store.createFolder(inside.collectionId, inside.folderId, name);
      return folderId === null ? null : { collectionId: inside.collectionId, folderId };
    },
  };
}

/** The save dialog on the workbench store: open while a tab's draft waits for a name and a place. */
export function SaveRequestDialog() {
  const store = useStore();
  const { state } = store;
  const making = placeMaking(store);
  const tab = state.savePrompt ? state.tabs.find((t) => t.id === state.savePrompt?.tabId) : undefined;
  const rows = useMemo(
    () => placeRows(state.workspaceId, state.collections, state.folders),
    [state.workspaceId, state.collections, state.folders],
  );
  return (
    <SaveRequestDialogView
      open={tab !== undefined}
      name={tab ? draftName(tab.draft) : ""}
      rows={rows}
      initialPlace={tab ? { collectionId: tab.draft.collectionId, folderId: tab.draft.folderId } : null}
      onOpenChange={(open) => {
        if (!open) store.closeSavePrompt();
      }}
      onSave={(name, place) => {
        if (tab) store.saveTo(tab.id, place, name);
      }}
      {...making}
    />
  );
}
