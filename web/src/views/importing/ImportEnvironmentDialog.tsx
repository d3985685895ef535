// Brings in a Postman environment file, whole or not at all.
import { useId, useState } from "react";
import { Button } from "../../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { Textarea } from "../../ui/input";
import { messageOf } from "../../native/errors";
import { IMPORT_LIMIT_BYTES, TOO_LARGE, UNREADABLE } from "./importText";

export interface ImportEnvironmentDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Rejects with the reader's message when the file is refused. */
  onImport: (text: string) => Promise<void> | void;
}

export function ImportEnvironmentDialog({ open, onOpenChange, onImport }: ImportEnvironmentDialogProps) {
  const [text, setText] = useState("");
  const [message, setMessage] = useState("");
  const [running, setRunning] = useState(false);
  const areaId = useId();

  const close = (next: boolean) => {
    if (!next) {
      setText("");
      setMessage("");
    }
    onOpenChange(next);
  };

  const choose = (file: File | undefined) => {
    if (!file) return;
    if (file.size > IMPORT_LIMIT_BYTES) {
      setMessage(TOO_LARGE);
      return;
    }
    file.text().then(
      (read) => {
        setText(read);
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

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="max-w-lg">
        <DialogTitle>Import environment</DialogTitle>
        <DialogDescription>Postman environment JSON. Secret values stay secret.</DialogDescription>
        <input
          type="file"
          accept="application/json,.json"
          aria-label="Environment file"
          data-testid="environment-file"
          className="text-sm file:mr-3 file:rounded-md file:border file:border-slate-300 file:bg-white file:px-2 file:py-1 dark:file:border-slate-700 dark:file:bg-slate-900"
          onChange={(event) => {
            choose(event.target.files?.[0]);
            event.target.value = "";
          }}
        />
        <label htmlFor={areaId} className="text-sm font-medium">
          Or paste the file
        </label>
        <Textarea
          id={areaId}
          rows={8}
          className="font-mono text-xs"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        {message ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {message}
          </p>
        ) : null}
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
