// Where a new folder goes when no open request decides it.
import { Library } from "lucide-react";
import { Button } from "../../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";

export interface FolderPlaceDialogProps {
  open: boolean;
  /** In tree order. */
  collections: ReadonlyArray<{ id: string; name: string }>;
  onChoose: (collectionId: string) => void;
  onNewCollection: () => void;
  onOpenChange: (open: boolean) => void;
}

export function FolderPlaceDialog({
  open,
  collections,
  onChoose,
  onNewCollection,
  onOpenChange,
}: FolderPlaceDialogProps) {
  const none = collections.length === 0;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogTitle>New folder</DialogTitle>
        <DialogDescription>
          {none ? "Create a collection first, then add a folder to it." : "Choose the collection for the new folder."}
        </DialogDescription>
        {none ? (
          <div>
            <Button variant="primary" onClick={onNewCollection}>
              New collection
            </Button>
          </div>
        ) : (
          <ul className="flex max-h-72 flex-col gap-1 overflow-y-auto">
            {collections.map((collection) => (
              <li key={collection.id}>
                <button
                  type="button"
                  className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-slate-100 focus-visible:bg-slate-100 focus-visible:outline-none dark:hover:bg-slate-800 dark:focus-visible:bg-slate-800"
                  onClick={() => onChoose(collection.id)}
                >
                  <Library className="h-4 w-4 shrink-0 text-blue-600 dark:text-blue-400" aria-hidden />
                  <span className="truncate">{collection.name}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </DialogContent>
    </Dialog>
  );
}
