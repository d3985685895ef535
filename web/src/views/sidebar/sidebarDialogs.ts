// Which of the sidebar's dialogs is open, and for what.
import type { MoveSubject } from "../dialogs/MoveDialog";
import type { TreeRowKind } from "./treeRows";

export type NamePurpose =
  | { kind: "new-collection" }
  | { kind: "new-environment" }
  | { kind: "new-folder"; collectionId: string; parentId: string | null }
  | { kind: "rename-folder"; id: string; name: string }
  | { kind: "rename-collection"; id: string; name: string }
  | { kind: "rename-request"; id: string; name: string };

export type ConfirmTarget = { kind: "delete"; item: TreeRowKind; id: string; name: string } | { kind: "clear-history" };

export type SidebarDialog =
  | { kind: "create" }
  | { kind: "folder-place" }
  | { kind: "name"; purpose: NamePurpose }
  | { kind: "confirm"; target: ConfirmTarget }
  | { kind: "variables"; collectionId: string }
  | { kind: "auth"; owner: "collection" | "folder"; id: string }
  | { kind: "move"; subject: MoveSubject }
  | { kind: "import-environment" };

export interface NameDialogText {
  title: string;
  initialValue: string;
  confirmLabel: string;
}

export function nameDialogText(purpose: NamePurpose): NameDialogText {
  switch (purpose.kind) {
    case "new-collection":
      return { title: "New collection", initialValue: "", confirmLabel: "Create" };
    case "new-environment":
      return { title: "New environment", initialValue: "", confirmLabel: "Create" };
    case "new-folder":
      return { title: "New folder", initialValue: "", confirmLabel: "Create" };
    case "rename-folder":
      return { title: "Rename folder", initialValue: purpose.name, confirmLabel: "Rename" };
    case "rename-collection":
      return { title: "Rename collection", initialValue: purpose.name, confirmLabel: "Rename" };
    case "rename-request":
      return { title: "Rename request", initialValue: purpose.name, confirmLabel: "Rename" };
  }
}

export interface ConfirmDialogText {
  title: string;
  description: string;
  confirmLabel: string;
}

export function confirmDialogText(target: ConfirmTarget): ConfirmDialogText {
  if (target.kind === "clear-history") {
    return { title: "Clear all history?", description: "This cannot be undone.", confirmLabel: "Clear" };
  }
  return { title: `Delete ${target.name}?`, description: "This cannot be undone.", confirmLabel: "Delete" };
}
