// The main area in environments mode: the current environment's variables,
// applied to the state on every keystroke.
import { useState } from "react";
import type { Environment, Variable } from "../../model/documents";
import { useStore } from "../StoreProvider";
import { ConfirmDialog } from "../dialogs/ConfirmDialog";
import { NameDialog } from "../dialogs/NameDialog";
import { Button } from "../../ui/button";
import { VariableTable } from "./VariableTable";

export interface EnvironmentEditorProps {
  environment: Environment | null;
  revealedSecret: string | null;
  onVariables: (variables: Variable[]) => void;
  onReveal: (key: string | null) => void;
  onRename: (id: string, name: string) => void;
  onDelete: (id: string) => void;
}

export function EnvironmentEditorView({
  environment,
  revealedSecret,
  onVariables,
  onReveal,
  onRename,
  onDelete,
}: EnvironmentEditorProps) {
  const [dialog, setDialog] = useState<"rename" | "delete" | null>(null);
  if (!environment) {
    return <p className="p-6 text-sm text-slate-500">This workspace has no environment.</p>;
  }
  const close = (open: boolean) => {
    if (!open) setDialog(null);
  };
  return (
    <section data-slot="environment-editor" className="flex min-h-0 flex-col gap-4 overflow-y-auto p-6">
      <header className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-lg font-semibold">{environment.name}</h1>
          <p className="text-sm text-slate-500 dark:text-slate-400">
            Environment variables override collection variables. Changes are saved as you type.
          </p>
        </div>
        <div className="flex gap-2">
          <Button onClick={() => setDialog("rename")}>Rename</Button>
          <Button onClick={() => setDialog("delete")}>Delete</Button>
        </div>
      </header>
      <VariableTable
        rows={environment.variables}
        onChange={onVariables}
        idPrefix={environment.id}
        revealedSecret={revealedSecret}
        onReveal={onReveal}
      />
      <NameDialog
        open={dialog === "rename"}
        title="Rename environment"
        initialValue={environment.name}
        confirmLabel="Rename"
        onOpenChange={close}
        onConfirm={(name) => {
          onRename(environment.id, name);
          setDialog(null);
        }}
      />
      <ConfirmDialog
        open={dialog === "delete"}
        title={`Delete ${environment.name}?`}
        description="Variables in this environment are removed. Saved secrets are deleted with it."
        confirmLabel="Delete"
        onOpenChange={close}
        onConfirm={() => {
          onDelete(environment.id);
          setDialog(null);
        }}
      />
    </section>
  );
}

/** The editor of the current environment, on the workbench store. */
export function EnvironmentEditor() {
  const store = useStore();
  const environment =
    store.environment && store.environment.workspaceId === store.state.workspaceId ? store.environment : null;
  return (
    <EnvironmentEditorView
      environment={environment}
      revealedSecret={store.state.revealedSecret}
      onVariables={store.setVariables}
      onReveal={store.revealSecret}
      onRename={store.renameEnvironment}
      onDelete={store.deleteEnvironment}
    />
  );
}
