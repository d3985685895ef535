// Edits a list of variables, with one empty row at the end for adding.
// Secret rows follow the edit model of the secret input: a stored secret is
// never shown unless the user types a new one.
import { Eye, EyeOff } from "lucide-react";
import type { Variable } from "../../model/documents";
import {
  revealKey,
  revealedAfterMark,
  revealToggle,
  SECRET_NOTE,
  SECRET_TOOLTIP,
  secretCheckboxLabel,
  toggleSecretMark,
  typedIntoVariable,
  variableValueCell,
} from "../../workbench/secrets";
import { SecretField } from "../secret/SecretField";
import { Button } from "../../ui/button";
import { Checkbox } from "../../ui/checkbox";
import { Input } from "../../ui/input";
import { toast } from "../../ui/toast";
import { Tooltip } from "../../ui/tooltip";
import { EMPTY_VARIABLE, withRow } from "./variableRows";

export interface VariableTableProps {
  rows: readonly Variable[];
  onChange: (rows: Variable[]) => void;
  /** The owning environment's or collection's id; reveal keys are made from it. */
  idPrefix: string;
  revealedSecret: string | null;
  onReveal: (key: string | null) => void;
}

const COLUMNS = "grid grid-cols-[1.25rem_minmax(0,2fr)_minmax(0,3fr)_1.25rem_1.75rem] items-center gap-2";

export function VariableTable({ rows, onChange, idPrefix, revealedSecret, onReveal }: VariableTableProps) {
  const shown = [...rows, EMPTY_VARIABLE];
  const edit = (index: number, row: Variable) => onChange(withRow(rows, index, row));

  return (
    <div data-slot="variable-table" className="flex flex-col gap-1.5">
      <div aria-hidden="true" className={`${COLUMNS} hidden text-xs font-medium text-slate-500 sm:grid`}>
        <span />
        <span>Key</span>
        <span>Value</span>
        <span>Secret</span>
        <span />
      </div>
      {shown.map((row, index) => {
        const key = revealKey(idPrefix, index);
        const existing = index < rows.length;
        return (
          <VariableRow
            // biome-ignore lint/suspicious/noArrayIndexKey: a row's position is its identity
            key={index}
            row={row}
            rowKey={key}
            existing={existing}
            revealedSecret={revealedSecret}
            onEdit={(next) => edit(index, next)}
            onReveal={onReveal}
          />
        );
      })}
      <p className="pt-1 text-xs text-slate-500 dark:text-slate-400">{SECRET_NOTE}</p>
    </div>
  );
}

interface VariableRowProps {
  row: Variable;
  rowKey: string;
  existing: boolean;
  revealedSecret: string | null;
  onEdit: (row: Variable) => void;
  onReveal: (key: string | null) => void;
}

function VariableRow({ row, rowKey, existing, revealedSecret, onEdit, onReveal }: VariableRowProps) {
  const cell = variableValueCell(row, rowKey, revealedSecret, existing);
  const reveal = revealToggle(row, rowKey, revealedSecret);

  const setSecret = (secret: boolean) => {
    const result = toggleSecretMark(row, secret);
    if (!result.ok) {
      toast.error(result.message);
      return;
    }
    onEdit(result.row);
    const revealed = revealedAfterMark(revealedSecret, rowKey, secret);
    if (revealed !== revealedSecret) onReveal(revealed);
  };

  return (
    <div data-slot="variable-row" className={COLUMNS}>
      <Checkbox
        aria-label={row.key === "" ? "Enable variable" : `Enable ${row.key}`}
        checked={row.enabled}
        onCheckedChange={(checked) => onEdit({ ...row, enabled: checked === true })}
      />
      <Input
        aria-label="Key"
        placeholder="Key"
        value={row.key}
        className="font-mono"
        onChange={(event) => onEdit({ ...row, key: event.target.value })}
      />
      {cell.kind === "secret-field" ? (
        <SecretField
          label={cell.label}
          value={row.value}
          hasValue={row.hasValue === true}
          secretEdit={row.secretEdit}
          secretOriginal={row.secretOriginal}
          placeholder={cell.placeholder}
          onChange={(change) => onEdit({ ...row, ...change })}
        />
      ) : cell.kind === "masked" ? (
        <span className="px-2 font-mono text-sm text-slate-500">{cell.text}</span>
      ) : (
        <Input
          aria-label="Value"
          placeholder={cell.placeholder}
          value={row.value ?? ""}
          className="font-mono"
          onChange={(event) => onEdit(typedIntoVariable(row, event.target.value))}
        />
      )}
      <Tooltip content={SECRET_TOOLTIP}>
        <span className="inline-flex">
          <Checkbox
            aria-label={secretCheckboxLabel(row)}
            checked={row.secret}
            onCheckedChange={(checked) => setSecret(checked === true)}
          />
        </span>
      </Tooltip>
      {reveal ? (
        <Button variant="ghost" size="icon" aria-label={reveal.label} onClick={() => onReveal(reveal.next)}>
          {reveal.next === null ? <EyeOff className="h-4 w-4" aria-hidden /> : <Eye className="h-4 w-4" aria-hidden />}
        </Button>
      ) : (
        <span />
      )}
    </div>
  );
}
