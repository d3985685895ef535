// Params, headers and form-body rows, always with one empty line at the end for adding.
import { memo, type ReactNode, useCallback } from "react";
import { limitDescription } from "../../model/body";
import type { KeyValueRow } from "../../model/documents";
import { Checkbox } from "../../ui/checkbox";
import { cn } from "../../ui/cn";
import { TemplateField } from "./TemplateField";

export interface RowTableProps {
  rows: readonly KeyValueRow[];
  onChange: (rows: KeyValueRow[]) => void;
  /** Names the table for screen readers ("Params", "Headers", "Form fields"). */
  label: string;
  /** Draws the value cell in place of a text field; a stable function, so lines stay memoised. */
  renderValue?: ValueRenderer;
}

export type ValueRenderer = (row: KeyValueRow, onEdit: (change: Partial<KeyValueRow>) => void) => ReactNode;

const EMPTY_ROW: KeyValueRow = { key: "", value: "", enabled: true };

/** A text cell's look, which form values share so their references are drawn alike. */
export const CELL_TEXT = "px-1.5 font-mono text-[13px] leading-[26px]";
export const CELL_BOX =
  "h-7 rounded border border-transparent outline-none placeholder:text-slate-400 hover:border-slate-200 focus:border-blue-500 dark:hover:border-slate-700";

const CELL =
  "h-7 w-full min-w-0 rounded border border-transparent bg-transparent px-1.5 text-[13px] outline-none hover:border-slate-200 focus:border-blue-500 focus:bg-white dark:hover:border-slate-700 dark:focus:bg-slate-950";

interface LineProps {
  index: number;
  row: KeyValueRow;
  trailing: boolean;
  onEdit: (index: number, change: Partial<KeyValueRow>) => void;
  renderValue?: ValueRenderer | undefined;
}

/** The key or value cell: typed as written, shown whole on pointing. */
function CodeCell({
  label,
  field,
  index,
  row,
  onEdit,
}: Omit<LineProps, "trailing" | "renderValue"> & { label: string; field: "key" | "value" }) {
  return (
    <td className="py-0.5 pr-1">
      <TemplateField
        aria-label={label}
        placeholder={label}
        title={row[field]}
        value={row[field]}
        textClassName={CELL_TEXT}
        boxClassName={CELL_BOX}
        onChange={(value) => onEdit(index, { [field]: value })}
      />
    </td>
  );
}

const Line = memo(function Line({ index, row, trailing, onEdit, renderValue }: LineProps) {
  const faded = !row.enabled && !trailing;
  return (
    <tr
      data-slot="row-table-line"
      data-disabled={faded || undefined}
      className={cn("border-b border-slate-100 dark:border-slate-800/70", faded && "opacity-50")}
    >
      <td className="w-7 py-0.5 text-center align-middle">
        <Checkbox
          aria-label={row.key === "" ? "Enable row" : `Enable ${row.key}`}
          checked={row.enabled}
          onCheckedChange={(checked) => onEdit(index, { enabled: checked === true })}
          className="mx-auto"
        />
      </td>
      <CodeCell label="Key" field="key" index={index} row={row} onEdit={onEdit} />
      {renderValue ? (
        <td className="py-0.5 pr-1">{renderValue(row, (change) => onEdit(index, change))}</td>
      ) : (
        <CodeCell label="Value" field="value" index={index} row={row} onEdit={onEdit} />
      )}
      <td className="hidden py-0.5 @xl:table-cell">
        <input
          aria-label="Description"
          placeholder="Description"
          value={row.description ?? ""}
          className={CELL}
          onChange={(event) => onEdit(index, { description: limitDescription(event.target.value) })}
        />
      </td>
    </tr>
  );
});

/** The row list after one edit: an edit of the empty last line appends a new enabled row. */
export function editedRows(rows: readonly KeyValueRow[], index: number, change: Partial<KeyValueRow>): KeyValueRow[] {
  if (index >= rows.length) return [...rows, { ...EMPTY_ROW, ...change }];
  return rows.map((row, at) => (at === index ? { ...row, ...change } : row));
}

export function RowTable({ rows, onChange, label, renderValue }: RowTableProps) {
  const onEdit = useCallback(
    (index: number, change: Partial<KeyValueRow>) => onChange(editedRows(rows, index, change)),
    [rows, onChange],
  );
  return (
    <div data-slot="row-table" className="@container text-sm">
      <table aria-label={label} className="w-full table-fixed border-collapse">
        <thead>
          <tr className="border-b border-slate-200 text-left text-xs font-medium text-slate-500 dark:border-slate-800 dark:text-slate-400">
            <th className="w-7 pb-1">
              <span className="sr-only">Enabled</span>
            </th>
            <th className="px-1.5 pb-1 font-medium">Key</th>
            <th className="w-[55%] px-1.5 pb-1 font-medium @xl:w-[42%]">Value</th>
            <th className="hidden px-1.5 pb-1 font-medium @xl:table-cell">Description</th>
          </tr>
        </thead>
        <tbody>
          {[...rows, EMPTY_ROW].map((row, index) => (
            // Lines are keyed by position, in one list with the empty last line, so that the
            // last line keeps its field (and the focus) when typing turns it into a row.
            <Line
              // biome-ignore lint/suspicious/noArrayIndexKey: rows have no identity of their own
              key={index}
              index={index}
              row={row}
              trailing={index === rows.length}
              onEdit={onEdit}
              renderValue={renderValue}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
}
