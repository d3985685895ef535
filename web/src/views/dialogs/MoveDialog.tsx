// "Move to…": the same picker as the save dialog, for a request or a folder.
import { useMemo } from "react";
import type { Collection, CollectionFolder } from "../../model/documents";
import type { ItemRef, MoveTarget } from "../../workbench/moves";
import type { Place } from "../../workbench/places";
import { Button } from "../../ui/button";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { PlacePicker } from "./PlacePicker";
import { placeRows } from "./placeRows";
import { type PlaceMakers, placeMaking, useChosenPlace } from "./SaveRequestDialog";

export interface MoveSubject extends ItemRef {
  kind: "folder" | "request";
  name: string;
  /** Where it is now. */
  place: Place;
}

export interface MoveDialogProps {
  subject: MoveSubject | null;
  workspaceId: string;
  collections: readonly Collection[];
  folders: readonly CollectionFolder[];
  makers: PlaceMakers;
  onMove: (item: ItemRef, target: MoveTarget) => void;
  onClose: () => void;
}

export function MoveDialog({ subject, workspaceId, collections, folders, makers, onMove, onClose }: MoveDialogProps) {
  const movingFolder = subject?.kind === "folder" ? subject.id : null;
  const rows = useMemo(
    () => placeRows(workspaceId, collections, folders, movingFolder),
    [workspaceId, collections, folders, movingFolder],
  );
  const open = subject !== null;
  const [place, setPlace] = useChosenPlace(open, rows, subject?.place ?? null);
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent>
        <form
          className="flex flex-col gap-3"
          onSubmit={(event) => {
            event.preventDefault();
            if (!subject || !place) return;
            onMove(subject, { ...place, beforeId: null });
            onClose();
          }}
        >
          <DialogTitle>Move {subject?.name}</DialogTitle>
          <DialogDescription>Choose the collection or folder to move it to.</DialogDescription>
          <PlacePicker rows={rows} value={place} onChange={setPlace} {...placeMaking(makers)} />
          <DialogFooter>
            <DialogClose asChild>
              <Button>Cancel</Button>
            </DialogClose>
            <Button type="submit" variant="primary" disabled={place === null}>
              Move
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
