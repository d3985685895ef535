// The items of a tree row's actions menu, in their order.
import type { TreeRowKind } from "./treeRows";

export type RowAction =
  | "new-folder"
  | "variables"
  | "scripts"
  | "auth"
  | "export-postman"
  | "export-openapi"
  | "duplicate"
  | "rename"
  | "move"
  | "delete";

const LABELS: Record<RowAction, string> = {
  "new-folder": "New folder",
  variables: "Variables",
  scripts: "Scripts",
  auth: "Authorization",
  "export-postman": "Export Postman",
  "export-openapi": "Export OpenAPI",
  duplicate: "Duplicate",
  rename: "Rename",
  move: "Move to…",
  delete: "Delete",
};

const MENUS: Record<TreeRowKind, readonly RowAction[]> = {
  request: ["duplicate", "rename", "move", "delete"],
  folder: ["new-folder", "scripts", "auth", "duplicate", "rename", "move", "delete"],
  collection: [
    "new-folder",
    "variables",
    "scripts",
    "auth",
    "export-postman",
    "export-openapi",
    "duplicate",
    "rename",
    "delete",
  ],
};

export function rowActions(kind: TreeRowKind): ReadonlyArray<{ action: RowAction; label: string }> {
  return MENUS[kind].map((action) => ({ action, label: LABELS[action] }));
}
