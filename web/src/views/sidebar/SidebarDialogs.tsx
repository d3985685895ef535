// The sidebar's dialogs: create new, folder place, names, confirmations,
// collection variables and the environment import.
import type { Collection, HistoryEntry } from "../../model/documents";
import { activeTabOf, type WorkbenchState } from "../../workbench/state";
import { ConfirmDialog } from "../dialogs/ConfirmDialog";
import { CreateNewDialog } from "../dialogs/CreateNewDialog";
import type { CreateChoice } from "../dialogs/createChoices";
import { FolderPlaceDialog } from "../dialogs/FolderPlaceDialog";
import { MoveDialog } from "../dialogs/MoveDialog";
import { NameDialog } from "../dialogs/NameDialog";
import { CollectionVariablesDialog } from "../environments/CollectionVariablesDialog";
import { ImportEnvironmentDialog } from "../importing/ImportEnvironmentDialog";
import { OwnerAuthDialog } from "../auth/OwnerAuthDialog";
import {
  type ConfirmTarget,
  confirmDialogText,
  type NamePurpose,
  nameDialogText,
  type SidebarDialog,
} from "./sidebarDialogs";
import type { SidebarOperations } from "./sidebarOperations";

export interface SidebarDialogsProps {
  dialog: SidebarDialog | null;
  setDialog: (dialog: SidebarDialog | null) => void;
  createChoice: CreateChoice;
  setCreateChoice: (choice: CreateChoice) => void;
  state: WorkbenchState;
  /** The current workspace's collections in tree order. */
  treeCollections: readonly Collection[];
  history: readonly HistoryEntry[];
  operations: SidebarOperations;
}

export function SidebarDialogs({
  dialog,
  setDialog,
  createChoice,
  setCreateChoice,
  state,
  treeCollections,
  history,
  operations,
}: SidebarDialogsProps) {
  const closeOn = (open: boolean) => {
    if (!open) setDialog(null);
  };

  const choose = (choice: CreateChoice) => {
    setDialog(null);
    if (choice === "request") operations.newRequest();
    else if (choice === "websocket") operations.newRequest("websocket");
    else if (choice === "collection") setDialog({ kind: "name", purpose: { kind: "new-collection" } });
    else if (choice === "environment") setDialog({ kind: "name", purpose: { kind: "new-environment" } });
    else {
      const collectionId = activeTabOf(state)?.draft.collectionId;
      const own = treeCollections.some((collection) => collection.id === collectionId);
      setDialog(
        own && collectionId
          ? { kind: "name", purpose: { kind: "new-folder", collectionId, parentId: null } }
          : { kind: "folder-place" },
      );
    }
  };

  const confirmName = (purpose: NamePurpose, name: string) => {
    switch (purpose.kind) {
      case "new-collection":
        operations.createCollection(name);
        break;
      case "new-environment":
        operations.createEnvironment(name);
        break;
      case "new-folder":
        operations.createFolder(purpose.collectionId, purpose.parentId, name);
        break;
      case "rename-folder":
        operations.renameFolder(purpose.id, name);
        break;
      case "rename-collection":
        operations.renameCollection(purpose.id, name);
        break;
      case "rename-request":
        operations.renameRequest(purpose.id, name);
        break;
    }
    setDialog(null);
  };

  const confirm = (target: ConfirmTarget) => {
    if (target.kind === "clear-history") operations.removeHistory(history.map((entry) => entry.id));
    else if (target.item === "collection") operations.deleteCollection(target.id);
    else if (target.item === "folder") operations.deleteFolder(target.id);
    else operations.deleteRequest(target.id);
    setDialog(null);
  };

  const namePurpose = dialog?.kind === "name" ? dialog.purpose : null;
  const nameText = namePurpose ? nameDialogText(namePurpose) : null;
  const confirmTarget = dialog?.kind === "confirm" ? dialog.target : null;
  const confirmText = confirmTarget ? confirmDialogText(confirmTarget) : null;
  const variablesOf =
    dialog?.kind === "variables"
      ? (state.collections.find((collection) => collection.id === dialog.collectionId) ?? null)
      : null;

  return (
    <>
      <CreateNewDialog
        open={dialog?.kind === "create"}
        highlighted={createChoice}
        onHighlight={setCreateChoice}
        onChoose={choose}
        onOpenChange={closeOn}
      />
      <FolderPlaceDialog
        open={dialog?.kind === "folder-place"}
        collections={treeCollections}
        onChoose={(collectionId) =>
          setDialog({ kind: "name", purpose: { kind: "new-folder", collectionId, parentId: null } })
        }
        onNewCollection={() => setDialog({ kind: "name", purpose: { kind: "new-collection" } })}
        onOpenChange={closeOn}
      />
      <NameDialog
        open={namePurpose !== null}
        title={nameText?.title ?? ""}
        initialValue={nameText?.initialValue ?? ""}
        confirmLabel={nameText?.confirmLabel ?? ""}
        onConfirm={(name) => namePurpose && confirmName(namePurpose, name)}
        onOpenChange={closeOn}
      />
      <ConfirmDialog
        open={confirmTarget !== null}
        title={confirmText?.title ?? ""}
        description={confirmText?.description ?? ""}
        confirmLabel={confirmText?.confirmLabel ?? ""}
        onConfirm={() => confirmTarget && confirm(confirmTarget)}
        onOpenChange={closeOn}
      />
      <CollectionVariablesDialog
        collection={variablesOf}
        revealedSecret={state.revealedSecret}
        onReveal={operations.revealSecret}
        onSave={operations.saveCollectionVariables}
        onClose={() => setDialog(null)}
      />
      <OwnerAuthDialog
        owner={dialog?.kind === "auth" ? { kind: dialog.owner, id: dialog.id } : null}
        state={state}
        onSetCollectionAuth={operations.setCollectionAuth}
        onSetFolderAuth={operations.setFolderAuth}
        getNewToken={operations.getNewToken}
        onClose={() => setDialog(null)}
      />
      <MoveDialog
        subject={dialog?.kind === "move" ? dialog.subject : null}
        workspaceId={state.workspaceId}
        collections={state.collections}
        folders={state.folders}
        makers={operations}
        onMove={operations.moveItem}
        onClose={() => setDialog(null)}
      />
      <ImportEnvironmentDialog
        open={dialog?.kind === "import-environment"}
        onOpenChange={closeOn}
        onImport={operations.importEnvironment}
      />
    </>
  );
}
