// A file chosen for a request body: its path, "Choose…" through the core's
// open panel, a drop from the file manager, and a mark when the file is gone.
import { type DragEvent, useEffect, useState } from "react";
import { callNative } from "../../native";
import { cn } from "../../ui/cn";

export const FILE_MISSING = "The file could not be found.";

/** The path of a file dropped from a file manager, which offers it as a file: address. */
export function droppedPath(event: DragEvent): string | null {
  const list = event.dataTransfer.getData("text/uri-list");
  const first = list.split(/\r?\n/).find((line) => line !== "" && !line.startsWith("#"));
  if (!first?.startsWith("file://")) return null;
  try {
    return decodeURIComponent(new URL(first).pathname);
  } catch {
    return null;
  }
}

/** Whether the core can read the file at `path`; null while it is asked, or when there is no path. */
function useReadable(path: string): boolean | null {
  const [readable, setReadable] = useState<boolean | null>(null);
  useEffect(() => {
    setReadable(null);
    if (path === "") return;
    let current = true;
    callNative("FileInfo", [path]).then(
      (info) => current && setReadable(info.readable),
      () => current && setReadable(null),
    );
    return () => {
      current = false;
    };
  }, [path]);
  return readable;
}

export interface FileFieldProps {
  path: string;
  onChange: (path: string) => void;
  label: string;
  compact?: boolean;
}

export function FileField({ path, onChange, label, compact = false }: FileFieldProps) {
  const readable = useReadable(path);
  const [choosing, setChoosing] = useState(false);
  const choose = () => {
    setChoosing(true);
    callNative("ChooseFile", [])
      .then((chosen) => {
        if (chosen) onChange(chosen);
      })
      .catch(() => undefined)
      .finally(() => setChoosing(false));
  };
  return (
    <fieldset
      aria-label={label}
      data-slot="file-field"
      className="m-0 flex min-w-0 items-center gap-1 border-0 p-0"
      onDragOver={(event) => event.preventDefault()}
      onDrop={(event) => {
        const dropped = droppedPath(event);
        if (dropped === null) return;
        event.preventDefault();
        onChange(dropped);
      }}
    >
      <span
        title={path}
        className={cn(
          "min-w-0 flex-1 truncate font-mono text-[13px]",
          compact ? "px-1.5" : "rounded border border-slate-300 px-2 py-1 dark:border-slate-700",
          path === "" && "text-slate-400",
        )}
      >
        {path === "" ? "No file chosen" : path}
      </span>
      {readable === false && (
        <span role="img" aria-label={FILE_MISSING} title={FILE_MISSING} className="shrink-0 text-amber-600">
          ⚠
        </span>
      )}
      <button
        type="button"
        disabled={choosing}
        onClick={choose}
        className="h-6 shrink-0 rounded border border-slate-300 px-2 text-xs hover:bg-slate-100 disabled:opacity-50 dark:border-slate-700 dark:hover:bg-slate-800"
      >
        Choose…
      </button>
    </fieldset>
  );
}
