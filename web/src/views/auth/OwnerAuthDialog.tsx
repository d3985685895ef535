// The settings of a collection or folder that hold an authorisation, in tabs;
// a change applies at once, as a request's draft takes it.
import type { Auth } from "../../model/documents";
import { type AuthOwner, inheritedByFolder } from "../../workbench/inheritedAuth";
import type { TokenOutcome, TokenProgress } from "../../workbench/tokenOperations";
import { globalsOf, type WorkbenchState } from "../../workbench/state";
import { Button } from "../../ui/button";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/tabs";
import { TemplateVariablesContext } from "../editor/TemplateField";
import { OwnerAuthTab } from "./OwnerAuthTab";

export interface OwnerAuthDialogProps {
  /** Null closes the dialog. */
  owner: Extract<AuthOwner, { kind: "collection" | "folder" }> | null;
  state: Pick<WorkbenchState, "collections" | "folders" | "environments" | "environmentId" | "globals" | "workspaceId">;
  onSetCollectionAuth: (id: string, auth: Auth) => void;
  onSetFolderAuth: (id: string, auth: Auth) => void;
  getNewToken: (owner: AuthOwner, signal: AbortSignal, progress: TokenProgress) => Promise<TokenOutcome>;
  onClose: () => void;
}

export function OwnerAuthDialog({
  owner,
  state,
  onSetCollectionAuth,
  onSetFolderAuth,
  getNewToken,
  onClose,
}: OwnerAuthDialogProps) {
  const collection = owner?.kind === "collection" ? state.collections.find((c) => c.id === owner.id) : undefined;
  const folder = owner?.kind === "folder" ? state.folders.find((f) => f.id === owner.id) : undefined;
  const name = collection?.name ?? folder?.name;
  // A reference in these fields resolves as it does in the requests below.
  const variables = {
    environment: state.environments.find((environment) => environment.id === state.environmentId) ?? null,
    collection: collection ?? state.collections.find((c) => c.id === folder?.collectionId) ?? null,
    globals: globalsOf(state),
  };
  const tokens = (signal: AbortSignal, progress: TokenProgress) =>
    owner ? getNewToken(owner, signal, progress) : Promise.reject(new Error("no owner"));
  return (
    <Dialog
      open={name !== undefined}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      {name !== undefined ? (
        <DialogContent className="max-h-[85vh] max-w-2xl overflow-y-auto">
          <DialogTitle>{`${name} settings`}</DialogTitle>
          <DialogDescription>
            {collection ? "Settings of this collection." : "Settings of this folder."}
          </DialogDescription>
          <TemplateVariablesContext.Provider value={variables}>
            <Tabs defaultValue="auth">
              <TabsList aria-label="Settings" className="border-b border-slate-200 dark:border-slate-800">
                <TabsTrigger value="auth">Auth</TabsTrigger>
              </TabsList>
              <TabsContent value="auth" className="pt-3">
                {collection ? (
                  // A collection's auth, absent, reads as none; a folder's as inheriting.
                  <OwnerAuthTab
                    auth={collection.auth ?? { type: "none" }}
                    inherited={null}
                    onChange={(auth) => onSetCollectionAuth(collection.id, auth)}
                    getNewToken={tokens}
                  />
                ) : folder ? (
                  <OwnerAuthTab
                    auth={folder.auth ?? { type: "inherit" }}
                    inherited={inheritedByFolder(folder, state)}
                    onChange={(auth) => onSetFolderAuth(folder.id, auth)}
                    getNewToken={tokens}
                  />
                ) : null}
              </TabsContent>
            </Tabs>
          </TemplateVariablesContext.Provider>
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="primary">Done</Button>
            </DialogClose>
          </DialogFooter>
        </DialogContent>
      ) : null}
    </Dialog>
  );
}
