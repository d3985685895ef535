// The workbench operations the sidebar and its dialogs call.
import type { RequestKind } from "../../model/websocket";
import type { Auth, Variable } from "../../model/documents";
import type { AuthOwner } from "../../workbench/inheritedAuth";
import type { ItemRef, MoveTarget } from "../../workbench/moves";
import type { Mode, ScriptFocus } from "../../workbench/state";
import type { TokenOutcome, TokenProgress } from "../../workbench/tokenOperations";

export interface SidebarOperations {
  setMode(mode: Mode): void;
  setPanel(open: boolean): void;
  toggleCollapsed(id: string): void;
  openRequest(id: string): void;
  newRequest(kind?: RequestKind): void;
  duplicateRequest(id: string): void;
  deleteRequest(id: string): void;
  createCollection(name: string): string | null;
  renameCollection(id: string, name: string): void;
  deleteCollection(id: string): void;
  duplicateCollection(id: string): void;
  createFolder(collectionId: string, parentId: string | null, name: string): string | null;
  renameFolder(id: string, name: string): void;
  renameRequest(id: string, name: string): void;
  moveItem(item: ItemRef, target: MoveTarget): void;
  deleteFolder(id: string): void;
  duplicateFolder(id: string): void;
  openHistory(id: string): void;
  removeHistory(ids: string[]): void;
  setEnvironment(id: string): void;
  createEnvironment(name: string): void;
  setImport(open: boolean): void;
  saveCollectionVariables(id: string, variables: Variable[]): void;
  setCollectionAuth(id: string, auth: Auth): void;
  setFolderAuth(id: string, auth: Auth): void;
  getNewToken(owner: AuthOwner, signal: AbortSignal, progress: TokenProgress): Promise<TokenOutcome>;
  revealSecret(key: string | null): void;
  /** Opens a collection's or a folder's scripts. */
  focusScript(focus: Omit<ScriptFocus, "serial"> | null): void;
  /** Rejects with the reader's message when the file is refused. */
  importEnvironment(text: string): Promise<void> | void;
  /** The runner for a collection, or a folder of it. */
  openRunner(collectionId: string, folderId: string | null): void;
}
