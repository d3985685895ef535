// Saving a draft that has no collection to go to: its name and the place to
// keep it, a new collection included.
import { useEffect, useMemo, useState } from "react";
import { listedCollections } from "../../workbench/ordering";
import { useStore } from "../StoreProvider";
import { NameDialog } from "./NameDialog";
import { firstChoice, type PlaceChoice, PlacePicker } from "./PlacePicker";

export interface SaveRequestDialogProps {
  open: boolean;
  /** The draft's name, to start from. */
  name: string;
  /** In tree order. */
  collections: ReadonlyArray<{ id: string; name: string }>;
  /** Gets the trimmed name and the place; a blank new collection name is refused before this. */
  onSave: (name: string, place: PlaceChoice) => void;
  onOpenChange: (open: boolean) => void;
}

export function SaveRequestDialogView({ open, name, collections, onSave, onOpenChange }: SaveRequestDialogProps) {
  const [choice, setChoice] = useState<PlaceChoice>(() => firstChoice(collections));
  // Each opening starts from the first collection, as the name starts from the draft's.
  useEffect(() => {
    if (open) setChoice(firstChoice(collections));
  }, [open, collections]);
  return (
    <NameDialog
      open={open}
      title="Save request"
      description="Choose the collection to keep this request in."
      initialValue={name}
      confirmLabel="Save"
      onOpenChange={onOpenChange}
      onConfirm={(confirmed) => {
        if (choice.kind === "new-collection" && choice.name.trim() === "") return;
        onSave(confirmed, choice);
      }}
    >
      <PlacePicker collections={collections} value={choice} onChange={setChoice} />
    </NameDialog>
  );
}

/** The save dialog on the workbench store: open while a tab's draft waits for a place. */
export function SaveRequestDialog() {
  const store = useStore();
  const { state } = store;
  const tab = state.savePrompt ? state.tabs.find((t) => t.id === state.savePrompt?.tabId) : undefined;
  const collections = useMemo(
    () => listedCollections(state.collections, state.workspaceId),
    [state.collections, state.workspaceId],
  );
  return (
    <SaveRequestDialogView
      open={tab !== undefined}
      name={tab?.draft.name ?? ""}
      collections={collections}
      onOpenChange={(open) => {
        if (!open) store.closeSavePrompt();
      }}
      onSave={(name, choice) => {
        if (!tab) return;
        const collectionId = choice.kind === "collection" ? choice.collectionId : store.createCollection(choice.name);
        if (collectionId !== null) store.saveTo(tab.id, { collectionId, folderId: null }, name);
      }}
    />
  );
}
