// Brings in a Postman environment file, whole or not at all: the same ways in
// as the collection import (a dropped or chosen file, named once taken, or
// pasted text) and a preview of the variables, with which ones stay secret.
import { useDeferredValue, useMemo, useState } from "react";
import { readEnvironmentFile } from "../../interchange/environment/readEnvironment";
import type { Variable } from "../../model/documents";
import { messageOf } from "../../native/errors";
import { Button } from "../../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { DropZone, PasteArea } from "./ImportInputs";
import { IMPORT_LIMIT_BYTES, TOO_LARGE, UNREADABLE } from "./importText";

export const ENVIRONMENT_FILE_TYPES = "application/json,.json";

export interface ImportEnvironmentDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Rejects with the reader's message when the file is refused. */
  onImport: (text: string) => Promise<void> | void;
}

type Preview = { ok: true; name: string; variables: Variable[] } | { ok: false; message: string } | null;

function previewOf(text: string): Preview {
  if (text.trim() === "") return null;
  try {
    const file = readEnvironmentFile(text);
    return { ok: true, name: file.name, variables: file.variables };
  } catch (error) {
    return { ok: false, message: messageOf(error) };
  }
}

function EnvironmentPreview({ preview }: { preview: Extract<Preview, { ok: true }> }) {
  const secrets = preview.variables.filter((variable) => variable.secret).length;
  return (
    <div
      data-testid="import-preview"
      className="flex flex-col gap-1 rounded-md bg-slate-50 p-3 text-sm dark:bg-slate-900"
    >
      <p className="font-medium">{preview.name}</p>
      <p>
        {preview.variables.length === 1 ? "1 variable" : `${preview.variables.length} variables`}
        {secrets > 0 ? `, ${secrets} secret, encrypted and not shown` : ""}
      </p>
      {preview.variables.length > 0 ? (
        <ul className="max-h-40 overflow-y-auto font-mono text-xs">
          {preview.variables.map((variable) => (
            <li key={variable.key} className="flex gap-2" data-secret={variable.secret || undefined}>
              <span className="min-w-0 flex-1 truncate">{variable.key}</span>
              <span className="text-slate-500">{variable.secret ? "secret" : "plain"}</span>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

export function ImportEnvironmentDialog({ open, onOpenChange, onImport }: ImportEnvironmentDialogProps) {
  const [text, setText] = useState("");
  const [file, setFile] = useState<{ name: string; size: number } | null>(null);
  const [message, setMessage] = useState("");
  const [running, setRunning] = useState(false);
  const shown = useDeferredValue(text);
  const preview = useMemo(() => previewOf(shown), [shown]);

  const close = (next: boolean) => {
    if (!next) {
      setText("");
      setFile(null);
      setMessage("");
    }
    onOpenChange(next);
  };

  const take = (chosen: File) => {
    if (chosen.size > IMPORT_LIMIT_BYTES) {
      setMessage(TOO_LARGE);
      return;
    }
    chosen.text().then(
      (read) => {
        setText(read);
        setFile({ name: chosen.name, size: chosen.size });
        setMessage("");
      },
      () => setMessage(UNREADABLE),
    );
  };

  const submit = async () => {
    setMessage("");
    setRunning(true);
    try {
      await onImport(text);
      close(false);
    } catch (error) {
      setMessage(messageOf(error));
    } finally {
      setRunning(false);
    }
  };

  // The reader's refusal shows as soon as the text is read; a failed import says it again.
  const refusal = message || (preview && !preview.ok ? preview.message : "");
  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-lg">
        <DialogTitle>Import environment</DialogTitle>
        <DialogDescription>Postman environment JSON. Secret values stay secret.</DialogDescription>
        <DropZone
          file={file}
          accept={ENVIRONMENT_FILE_TYPES}
          hint="Drop a .json file"
          label="Environment file"
          onTake={take}
          onRemove={() => {
            setFile(null);
            setText("");
          }}
        />
        <PasteArea
          label="Or paste the file"
          placeholder="Paste a Postman environment"
          rows={8}
          file={false}
          text={text}
          onPaste={(pasted) => {
            setText(pasted);
            setFile(null);
          }}
        />
        {refusal ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {refusal}
          </p>
        ) : null}
        {preview?.ok ? <EnvironmentPreview preview={preview} /> : null}
        <DialogFooter>
          <Button onClick={() => close(false)}>Cancel</Button>
          <Button variant="primary" disabled={running || text.trim() === ""} onClick={submit}>
            Import
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
