// The value of a multipart form row: text or a file, and the row's own media type.
import type { KeyValueRow } from "../../model/documents";
import { cn } from "../../ui/cn";
import { FileField } from "./FileField";
import { CELL_BOX, CELL_TEXT } from "./RowTable";
import { TemplateField } from "./TemplateField";

const CELL =
  "h-7 min-w-0 rounded border border-transparent bg-transparent px-1.5 text-[13px] outline-none hover:border-slate-200 focus:border-blue-500 focus:bg-white dark:hover:border-slate-700 dark:focus:bg-slate-950";

export function FormValue({ row, onEdit }: { row: KeyValueRow; onEdit: (change: Partial<KeyValueRow>) => void }) {
  const file = row.type === "file";
  return (
    <div className="flex min-w-0 items-center gap-1">
      <select
        aria-label="Field type"
        value={file ? "file" : "text"}
        className="h-7 shrink-0 rounded border border-transparent bg-transparent text-xs text-slate-500 hover:border-slate-200 dark:hover:border-slate-700"
        onChange={(event) =>
          onEdit(event.target.value === "file" ? { type: "file", src: row.src ?? "", value: "" } : { type: "text" })
        }
      >
        <option value="text">Text</option>
        <option value="file">File</option>
      </select>
      {file ? (
        <div className="min-w-0 flex-1">
          <FileField compact label="File" path={row.src ?? ""} onChange={(src) => onEdit({ src })} />
        </div>
      ) : (
        <div className="min-w-0 flex-1">
          <TemplateField
            aria-label="Value"
            placeholder="Value"
            title={row.value}
            value={row.value}
            textClassName={CELL_TEXT}
            boxClassName={CELL_BOX}
            onChange={(value) => onEdit({ value })}
          />
        </div>
      )}
      <input
        aria-label="Content type"
        placeholder="Content type"
        spellCheck={false}
        value={row.contentType ?? ""}
        className={cn(CELL, "w-28 shrink-0 text-xs")}
        onChange={(event) => onEdit({ contentType: event.target.value })}
      />
    </div>
  );
}
