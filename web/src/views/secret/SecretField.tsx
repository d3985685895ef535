// The input for one secret value: a saved mask until the user replaces it,
// a password field that can be revealed, and Clear with confirmation / Undo.
import { Eye, EyeOff } from "lucide-react";
import { useId, useRef, useState } from "react";
import type { SecretEdit } from "../../model/documents";
import {
  clearSecret,
  SAVED_MASK,
  type SecretChange,
  secretEditFromInput,
  secretFieldView,
  undoClear,
} from "../../workbench/secrets";
import { ConfirmDialog } from "../dialogs/ConfirmDialog";
import { Button } from "../../ui/button";
import { cn } from "../../ui/cn";
import { Input } from "../../ui/input";

export interface SecretFieldProps {
  label: string;
  value: string | null | undefined;
  hasValue: boolean;
  secretEdit?: SecretEdit;
  secretOriginal?: string | null;
  placeholder: string;
  onChange: (change: SecretChange) => void;
  /** Show the label above the field (the auth editor); tables label the field only for screen readers. */
  showLabel?: boolean;
  className?: string;
}

export function SecretField({
  label,
  value,
  hasValue,
  secretEdit,
  secretOriginal,
  placeholder,
  onChange,
  showLabel = false,
  className,
}: SecretFieldProps) {
  const [replacing, setReplacing] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [confirming, setConfirming] = useState(false);
  // Emptying the field gives the stored value back; the field stays empty
  // while the user is still in it, so the next keystroke starts a new value.
  const [emptied, setEmptied] = useState(false);
  // The value held when this edit began: only that one is worth giving back.
  const editStart = useRef<{ value: string | null | undefined } | null>(null);
  const inputId = useId();
  const view = secretFieldView({ value, hasValue, secretEdit, secretOriginal, replacing, revealed });

  return (
    <div data-slot="secret-field" className={cn("flex flex-col gap-1", className)}>
      {showLabel && (
        <label htmlFor={inputId} className="text-xs font-medium text-slate-600 dark:text-slate-300">
          {label}
        </label>
      )}
      <div className="flex items-center gap-1">
        {view.savedMask ? (
          <>
            <span
              data-testid="secret-saved-mask"
              className="flex h-8 min-w-0 flex-1 items-center rounded-md border border-dashed border-slate-300 px-2 font-mono text-sm text-slate-500 dark:border-slate-700"
            >
              {SAVED_MASK}
            </span>
            <Button size="sm" onClick={() => setReplacing(true)}>
              Replace
            </Button>
          </>
        ) : (
          <Input
            id={inputId}
            aria-label={label}
            type={view.inputType}
            placeholder={placeholder}
            autoComplete="off"
            spellCheck={false}
            autoFocus={replacing}
            value={emptied ? "" : view.shownText}
            className="flex-1 font-mono"
            onFocus={() => {
              editStart.current = { value };
            }}
            onBlur={() => {
              editStart.current = null;
              setEmptied(false);
            }}
            onChange={(event) => {
              const typed = event.target.value;
              editStart.current ??= { value };
              const change = secretEditFromInput(secretOriginal, typed, { value: editStart.current.value, hasValue });
              if (typed === "") setReplacing(false);
              setEmptied(typed === "" && (change.value ?? "") !== "");
              onChange(change);
            }}
          />
        )}
        {view.showReveal && (
          <Button
            variant="ghost"
            size="icon"
            aria-label={revealed ? "Hide secret" : "Reveal secret"}
            title={revealed ? "Hide secret" : "Reveal secret"}
            onClick={() => setRevealed(!revealed)}
          >
            {revealed ? (
              <EyeOff className="size-4" aria-hidden="true" />
            ) : (
              <Eye className="size-4" aria-hidden="true" />
            )}
          </Button>
        )}
        {view.showClear && (
          <Button size="sm" variant="ghost" aria-label={`Clear ${label}`} onClick={() => setConfirming(true)}>
            Clear
          </Button>
        )}
        {view.showUndo && (
          <Button
            size="sm"
            variant="ghost"
            onClick={() => {
              setReplacing(false);
              onChange(undoClear(secretOriginal));
            }}
          >
            Undo
          </Button>
        )}
      </div>
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title="Clear this secret?"
        description="The saved value is removed when you save this request."
        confirmLabel="Clear secret"
        onConfirm={() => {
          setReplacing(false);
          onChange(clearSecret(value ?? null, secretOriginal));
        }}
      />
    </div>
  );
}
