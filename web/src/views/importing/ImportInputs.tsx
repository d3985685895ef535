// The two ways into an import dialog: a file dropped or chosen, or pasted text.
import { FileUp } from "lucide-react";
import { type DragEvent, useId, useRef, useState } from "react";
import { Button } from "../../ui/button";
import { Textarea } from "../../ui/input";
import { formatSize } from "../format";

/** Where a file is dropped or chosen; once one is, it names the file and offers to remove it. */
export function DropZone({
  file,
  accept,
  hint,
  label = "Choose file",
  onTake,
  onRemove,
}: {
  file: { name: string; size: number } | null;
  accept: string;
  hint: string;
  /** The hidden file input's accessible name. */
  label?: string;
  onTake: (file: File) => void;
  onRemove: () => void;
}) {
  const [over, setOver] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const first = event.dataTransfer.files[0];
    if (first) onTake(first);
  };
  return (
    <section
      data-slot="drop-zone"
      data-testid="import-drop-zone"
      aria-label="Drop zone"
      onDragOver={(event) => {
        event.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
      className={`flex min-h-20 items-center justify-center gap-3 rounded-lg border-2 border-dashed p-4 text-sm ${over ? "border-blue-500 bg-blue-50 dark:bg-blue-950/40" : "border-slate-300 dark:border-slate-700"}`}
    >
      {over ? (
        <span>Drop to import</span>
      ) : file ? (
        <>
          <FileUp className="h-4 w-4 text-slate-500" aria-hidden />
          <span className="min-w-0 truncate font-medium">{file.name}</span>
          <span className="text-slate-500">{formatSize(file.size)}</span>
          <Button size="sm" onClick={onRemove}>
            Remove
          </Button>
        </>
      ) : (
        <>
          <span className="text-slate-600 dark:text-slate-400">{hint}</span>
          <Button size="sm" onClick={() => chooser.current?.click()}>
            Choose file
          </Button>
        </>
      )}
      <input
        ref={chooser}
        type="file"
        accept={accept}
        aria-label={label}
        className="hidden"
        data-testid="import-file"
        onChange={(event) => {
          const chosen = event.target.files?.[0];
          if (chosen) onTake(chosen);
          event.target.value = "";
        }}
      />
    </section>
  );
}

/** The text to import, typed or pasted; off while a chosen file stands in for it. */
export function PasteArea({
  label,
  placeholder,
  file,
  text,
  rows = 6,
  onPaste,
}: {
  label: string;
  placeholder: string;
  file: boolean;
  text: string;
  rows?: number;
  onPaste: (text: string) => void;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <Textarea
        id={id}
        rows={rows}
        className="font-mono text-xs"
        placeholder={placeholder}
        disabled={file}
        value={file ? "" : text}
        onChange={(event) => onPaste(event.target.value)}
      />
    </div>
  );
}
