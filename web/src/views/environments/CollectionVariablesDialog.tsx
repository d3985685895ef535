// Edits a copy of a collection's variables; nothing changes until Save.
import { useEffect, useState } from "react";
import type { Collection, Variable } from "../../model/documents";
import { Button } from "../../ui/button";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { VariableTable } from "./VariableTable";

export interface CollectionVariablesDialogProps {
  /** Null closes the dialog. */
  collection: Collection | null;
  revealedSecret: string | null;
  onReveal: (key: string | null) => void;
  onSave: (collectionId: string, variables: Variable[]) => void;
  onClose: () => void;
}

export function CollectionVariablesDialog({
  collection,
  revealedSecret,
  onReveal,
  onSave,
  onClose,
}: CollectionVariablesDialogProps) {
  const [rows, setRows] = useState<Variable[]>(collection?.variables ?? []);
  // A change of the collection while the dialog is open starts the copy afresh.
  useEffect(() => {
    setRows(collection?.variables ?? []);
  }, [collection]);

  return (
    <Dialog
      open={collection !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      {collection ? (
        <DialogContent className="max-w-2xl">
          <DialogTitle>{`${collection.name} variables`}</DialogTitle>
          <DialogDescription>Collection variables apply when the environment does not override them.</DialogDescription>
          <VariableTable
            rows={rows}
            onChange={setRows}
            idPrefix={collection.id}
            revealedSecret={revealedSecret}
            onReveal={onReveal}
          />
          <DialogFooter>
            <DialogClose asChild>
              <Button>Cancel</Button>
            </DialogClose>
            <Button
              variant="primary"
              onClick={() => {
                onSave(collection.id, rows);
                onClose();
              }}
            >
              Save
            </Button>
          </DialogFooter>
        </DialogContent>
      ) : null}
    </Dialog>
  );
}
