// The mode rail and the panel beside it: the collections tree, the history,
// the environments list or the settings sections. Every change goes through
// the workbench operations; only which dialog is open is kept here.
import { type ReactNode, useMemo, useState } from "react";
import type { ExportFormat } from "../../interchange/export/saveExport";
import { exportCollection, exportNotice } from "../../interchange/export/saveExport";
import { callNative } from "../../native";
import { saveFileThrough } from "../../native/saveFile";
import { GUEST_WORKSPACE_ID } from "../../model/documents";
import { useStore } from "../StoreProvider";
import { activeTabOf, type WorkbenchState } from "../../workbench/state";
import type { CreateChoice } from "../dialogs/createChoices";
import { FileInput, Plus } from "lucide-react";
import { Button } from "../../ui/button";
import { Tooltip } from "../../ui/tooltip";
import { toast } from "../../ui/toast";
import { CollectionsTree } from "./CollectionsTree";
import { EnvironmentsList } from "./EnvironmentsList";
import { HistoryList } from "./HistoryList";
import { ownHistory } from "./historyRows";
import { ModeButtons, ModeRail, modeTitle, PanelToggle } from "./ModeRail";
import type { RowAction } from "./rowActions";
import { SidebarDialogs } from "./SidebarDialogs";
import type { SidebarDialog } from "./sidebarDialogs";
import type { SidebarOperations } from "./sidebarOperations";
import { dropTarget } from "./treeDrop";
import { indexTree, type TreeRow, treeRows } from "./treeRows";
import { planCollectionMove, planMove } from "../../workbench/moves";
import { rowHeightFor, useWideLayout } from "./useWideLayout";

export interface SidebarProps {
  state: WorkbenchState;
  operations: SidebarOperations;
  onExport: (collectionId: string, format: ExportFormat) => void;
  /** The account button at the foot of the rail. */
  account?: ReactNode;
  /** The list of settings sections, shown in settings mode. */
  settings?: ReactNode;
}

export function SidebarView({ state, operations, onExport, account, settings }: SidebarProps) {
  const wide = useWideLayout();
  const [dialog, setDialog] = useState<SidebarDialog | null>(null);
  const [createChoice, setCreateChoice] = useState<CreateChoice>("request");

  const index = useMemo(
    () => indexTree(state.workspaceId, state.collections, state.folders, state.requests),
    [state.workspaceId, state.collections, state.folders, state.requests],
  );
  const rows = useMemo(() => treeRows(index, state.collapsed), [index, state.collapsed]);
  const history = useMemo(
    () => ownHistory(state.history, state.workspaceId, state.userId),
    [state.history, state.workspaceId, state.userId],
  );
  const environments = useMemo(
    () => state.environments.filter((environment) => environment.workspaceId === state.workspaceId),
    [state.environments, state.workspaceId],
  );
  const activeTab = activeTabOf(state);

  const openNew = () => {
    if (state.mode === "environments") setDialog({ kind: "name", purpose: { kind: "new-environment" } });
    else setDialog({ kind: "create" });
  };

  const onRowAction = (action: RowAction, row: TreeRow) => {
    switch (action) {
      case "new-folder":
        setDialog({
          kind: "name",
          purpose: {
            kind: "new-folder",
            collectionId: row.collectionId,
            parentId: row.kind === "folder" ? row.id : null,
          },
        });
        return;
      case "variables":
        setDialog({ kind: "variables", collectionId: row.id });
        return;
      case "scripts":
        if (row.kind !== "request") {
          operations.focusScript({ owner: row.kind, ownerId: row.id, phase: "preRequest", line: 0, column: 0 });
        }
        return;
      case "auth":
        setDialog({ kind: "auth", owner: row.kind === "collection" ? "collection" : "folder", id: row.id });
        return;
      case "export-postman":
        onExport(row.id, "postman");
        return;
      case "export-openapi":
        onExport(row.id, "openapi");
        return;
      case "duplicate":
        if (row.kind === "collection") operations.duplicateCollection(row.id);
        else if (row.kind === "folder") operations.duplicateFolder(row.id);
        else operations.duplicateRequest(row.id);
        return;
      case "rename":
        setDialog({ kind: "name", purpose: { kind: `rename-${row.kind}`, id: row.id, name: row.name } });
        return;
      case "move":
        if (row.kind === "collection") return;
        setDialog({
          kind: "move",
          subject: {
            kind: row.kind,
            id: row.id,
            name: row.name,
            place: { collectionId: row.collectionId, folderId: row.parentId },
          },
        });
        return;
      case "delete":
        setDialog({ kind: "confirm", target: { kind: "delete", item: row.kind, id: row.id, name: row.name } });
        return;
    }
  };

  const rowHeight = rowHeightFor(wide);
  const panel = (
    <section
      aria-label={modeTitle(state.mode)}
      className="flex min-h-0 min-w-0 flex-1 flex-col bg-white dark:bg-slate-950"
    >
      {wide ? null : (
        <ModeButtons
          mode={state.mode}
          onMode={operations.setMode}
          side="bottom"
          className="flex gap-1 border-b border-slate-200 px-2 py-1 dark:border-slate-800"
        />
      )}
      <header className="flex h-10 shrink-0 items-center gap-1 px-2">
        {wide ? <PanelToggle open={state.panelOpen} onToggle={operations.setPanel} /> : null}
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold" title={modeTitle(state.mode)}>
          {modeTitle(state.mode)}
        </h2>
        {state.mode === "collections" || state.mode === "environments" ? (
          <>
            {/* Icons, so the panel's title is never cut short beside them. */}
            <Tooltip content="New">
              <Button size="icon" variant="ghost" aria-label="New" onClick={openNew}>
                <Plus className="h-4 w-4" aria-hidden />
              </Button>
            </Tooltip>
            <Tooltip content="Import">
              <Button
                size="icon"
                variant="ghost"
                aria-label="Import"
                onClick={() =>
                  state.mode === "environments" ? setDialog({ kind: "import-environment" }) : operations.setImport(true)
                }
              >
                <FileInput className="h-4 w-4" aria-hidden />
              </Button>
            </Tooltip>
          </>
        ) : null}
        {state.mode === "history" && history.length > 0 && !state.historyPending ? (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => setDialog({ kind: "confirm", target: { kind: "clear-history" } })}
          >
            Clear
          </Button>
        ) : null}
      </header>
      <div className="min-h-0 flex-1">
        {state.mode === "collections" ? (
          <CollectionsTree
            rows={rows}
            activeRequestId={activeTab?.requestId}
            selectedId={state.selectedTreeId}
            rowHeight={rowHeight}
            wide={wide}
            onToggle={operations.toggleCollapsed}
            onOpen={operations.openRequest}
            onAction={onRowAction}
            canDrop={(dragged, over, position) => {
              const target = dropTarget(state, dragged, over, position);
              if (!target) return false;
              return dragged.kind === "collection"
                ? planCollectionMove(state, dragged.id, target.beforeId) !== null
                : planMove(state, dragged, target) !== null;
            }}
            onDrop={(dragged, over, position) => {
              const target = dropTarget(state, dragged, over, position);
              if (target) operations.moveItem(dragged, target);
            }}
          />
        ) : state.mode === "history" ? (
          <HistoryList
            entries={history}
            removable={state.workspaceId === GUEST_WORKSPACE_ID}
            rowHeight={rowHeight}
            wide={wide}
            reading={state.historyPending}
            onOpen={operations.openHistory}
            onRemove={(id) => operations.removeHistory([id])}
          />
        ) : state.mode === "environments" ? (
          <EnvironmentsList
            environments={environments}
            currentId={state.environmentId}
            onChoose={operations.setEnvironment}
          />
        ) : (
          settings
        )}
      </div>
    </section>
  );

  return (
    <div data-slot="sidebar" className="flex h-full min-h-0">
      {wide ? (
        <ModeRail
          mode={state.mode}
          panelOpen={state.panelOpen}
          onMode={operations.setMode}
          onNew={openNew}
          account={account}
        />
      ) : null}
      {!wide || state.panelOpen ? panel : null}
      <SidebarDialogs
        dialog={dialog}
        setDialog={setDialog}
        createChoice={createChoice}
        setCreateChoice={setCreateChoice}
        state={state}
        treeCollections={index.collections}
        history={history}
        operations={operations}
      />
    </div>
  );
}

/** The sidebar on the workbench store. */
export function Sidebar({ account, settings }: { account?: ReactNode; settings?: ReactNode }) {
  const store = useStore();
  const onExport = (collectionId: string, format: ExportFormat) => {
    void exportCollection(store.state, collectionId, format, {
      saveFile: saveFileThrough(callNative),
      showError: (message) => toast.error(message),
    }).then((outcome) => {
      if (outcome.kind !== "saved" || !outcome.saved) return;
      const { title, description } = exportNotice(outcome);
      toast.success(title, description ? { description } : {});
    });
  };
  return (
    <SidebarView state={store.state} operations={store} onExport={onExport} account={account} settings={settings} />
  );
}
