// The Auth tabs of a collection and of a folder: what their requests inherit.
import type { Auth, Collection, CollectionFolder } from "../../model/documents";
import { type AuthTree, inheritedByFolder } from "../../workbench/inheritedAuth";
import type { TokenOutcome, TokenProgress } from "../../workbench/tokenOperations";
import { AuthEditor } from "./AuthEditor";

type GetToken = (signal: AbortSignal, progress: TokenProgress) => Promise<TokenOutcome>;

const NOTE = "Requests and folders below that inherit their authorization are sent with this one.";

/** A collection has nothing above it: absent reads as no auth. */
export function CollectionAuthTab({
  collection,
  onChange,
  getNewToken,
}: {
  collection: Collection;
  onChange: (auth: Auth) => void;
  getNewToken: GetToken;
}) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-slate-500 dark:text-slate-400">{NOTE}</p>
      <AuthEditor
        auth={collection.auth ?? { type: "none" }}
        onChange={onChange}
        inherited={null}
        tokens={{ getNewToken }}
      />
    </div>
  );
}

/** A folder inherits from its parent folder, then its collection, until it sets its own. */
export function FolderAuthTab({
  folder,
  tree,
  onChange,
  getNewToken,
}: {
  folder: CollectionFolder;
  tree: AuthTree;
  onChange: (auth: Auth) => void;
  getNewToken: GetToken;
}) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-slate-500 dark:text-slate-400">{NOTE}</p>
      <AuthEditor
        auth={folder.auth ?? { type: "inherit" }}
        onChange={onChange}
        inherited={inheritedByFolder(folder, tree)}
        tokens={{ getNewToken }}
      />
    </div>
  );
}
