// Brings a collection in (Postman, OpenAPI or Swagger, Insomnia, a HAR
// recording or one cURL command): a dry-run preview first, and only the
// Import button changes the workspace.
import { useEffect, useId } from "react";
import type { ImportResult } from "../../model/importResult";
import { importLocally } from "../../interchange/collection/loadImporter";
import { useStore } from "../StoreProvider";
import { Button } from "../../ui/button";
import { Checkbox } from "../../ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { DropZone, PasteArea } from "./ImportInputs";
import { countsLine, formatLabel, secretsLine } from "./importText";
import { type ImportActions, useImportPreview } from "./useImportPreview";

export const IMPORT_FILE_TYPES = ".json,.yaml,.yml,.har,.txt,application/json,text/yaml,text/plain";

export interface ImportDialogProps extends ImportActions {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  workspaceId: string;
}

export function ImportDialogView({ open, onOpenChange, workspaceId, preview, apply }: ImportDialogProps) {
  const state = useImportPreview(workspaceId, { preview, apply });
  const { reset } = state;
  // However the dialog is closed (here or by the store), nothing of this import outlives it.
  useEffect(() => {
    if (!open) reset();
  }, [open, reset]);
  const close = (next: boolean) => {
    if (!next) state.reset();
    onOpenChange(next);
  };
  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-xl">
        <DialogTitle>Import</DialogTitle>
        <DialogDescription>
          Drop a file or paste a Postman, OpenAPI, Swagger, Insomnia or HAR file, or one cURL command. Nothing is saved
          until you import.
        </DialogDescription>
        {state.result ? (
          <ImportDone result={state.result} onDone={() => close(false)} />
        ) : (
          <>
            <DropZone
              file={state.file}
              accept={IMPORT_FILE_TYPES}
              hint="Drop a .json, .yaml, .har or .txt file"
              onTake={state.take}
              onRemove={state.removeFile}
            />
            <PasteArea
              label="Paste"
              placeholder="Paste JSON, YAML or a cURL command"
              file={state.file !== null}
              text={state.pasted}
              onPaste={state.paste}
            />
            {state.checking ? <p className="text-sm text-slate-500">Checking this import…</p> : null}
            {state.message ? (
              <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                {state.message}
              </p>
            ) : null}
            {state.preview ? (
              <PreviewSummary
                preview={state.preview}
                includeCookies={state.includeCookies}
                onIncludeCookies={state.chooseCookies}
              />
            ) : null}
            <DialogFooter>
              <Button onClick={() => close(false)}>Cancel</Button>
              <Button variant="primary" disabled={!state.canImport} onClick={state.apply}>
                {state.importing ? "Importing…" : "Import"}
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}

function FailureList({ failures }: { failures: ImportResult["failures"] }) {
  return (
    <ul className="max-h-40 overflow-y-auto text-sm text-amber-700 dark:text-amber-400">
      {failures.map((failure, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: failures may repeat a name
        <li key={index}>{`${failure.name}: ${failure.reason}`}</li>
      ))}
    </ul>
  );
}

function PreviewSummary({
  preview,
  includeCookies,
  onIncludeCookies,
}: {
  preview: ImportResult;
  includeCookies: boolean;
  onIncludeCookies: (include: boolean) => void;
}) {
  const secrets = secretsLine(preview.counts.secrets);
  const cookiesId = useId();
  return (
    <div
      data-testid="import-preview"
      className="flex flex-col gap-1 rounded-md bg-slate-50 p-3 text-sm dark:bg-slate-900"
    >
      <p className="font-medium">{formatLabel(preview)}</p>
      <p>{countsLine(preview.counts)}</p>
      {preview.format === "har" ? (
        <div className="flex items-center gap-2">
          <Checkbox
            id={cookiesId}
            checked={includeCookies}
            onCheckedChange={(checked) => onIncludeCookies(checked === true)}
          />
          <label htmlFor={cookiesId}>Include cookies</label>
        </div>
      ) : null}
      {secrets ? <p className="text-slate-600 dark:text-slate-400">{secrets}</p> : null}
      <FailureList failures={preview.failures} />
    </div>
  );
}

function ImportDone({ result, onDone }: { result: ImportResult; onDone: () => void }) {
  return (
    <div className="flex flex-col gap-2 text-sm">
      <p className="font-medium">{`Imported ${result.imported} of ${result.total}.`}</p>
      <p data-testid="import-created">{countsLine(result.counts)}</p>
      {result.failures.length > 0 ? <FailureList failures={result.failures} /> : <p>Every item was imported.</p>}
      <DialogFooter>
        <Button variant="primary" onClick={onDone}>
          Done
        </Button>
      </DialogFooter>
    </div>
  );
}

/** The import dialog on the workbench store: `importOpen` shows it; previews are dry runs. */
export function ImportDialog() {
  const store = useStore();
  const { workspaceId, importOpen } = store.state;
  return (
    <ImportDialogView
      open={importOpen}
      onOpenChange={store.setImport}
      workspaceId={workspaceId}
      preview={(text, options) => importLocally(workspaceId, text, true, options)}
      apply={store.importCatalog}
    />
  );
}
