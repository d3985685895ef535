// Six one-digit boxes that behave as one code field: typing moves on,
// pasting fills, arrows and backspace move between the boxes.
import { type ClipboardEvent, forwardRef, type KeyboardEvent, useImperativeHandle, useRef } from "react";
import { cn } from "../ui/cn";
import { CODE_LENGTH, type CodeEdit, keyInBox, pasteIntoBox, typeIntoBox } from "./codeRules";

export interface CodeInputProps {
  value: string;
  onChange: (value: string) => void;
  /** Called when a change leaves six digits. */
  onComplete?: (value: string) => void;
  disabled?: boolean;
  invalid?: boolean;
}

export interface CodeInputHandle {
  focusBox(index: number): void;
}

const BOXES = Array.from({ length: CODE_LENGTH }, (_, index) => index);

export const CodeInput = forwardRef<CodeInputHandle, CodeInputProps>(function CodeInput(
  { value, onChange, onComplete, disabled = false, invalid = false },
  ref,
) {
  const boxes = useRef<Array<HTMLInputElement | null>>([]);
  const focusBox = (index: number) => boxes.current[index]?.focus();
  useImperativeHandle(ref, () => ({ focusBox }));

  const apply = (edit: CodeEdit) => {
    if (edit.value !== value) {
      onChange(edit.value);
      if (edit.value.length === CODE_LENGTH) onComplete?.(edit.value);
    }
    focusBox(edit.focus);
  };

  const onPaste = (index: number) => (event: ClipboardEvent<HTMLInputElement>) => {
    const edit = pasteIntoBox(value, index, event.clipboardData.getData("text"));
    if (!edit) return;
    event.preventDefault();
    apply(edit);
  };

  const onKeyDown = (index: number) => (event: KeyboardEvent<HTMLInputElement>) => {
    const edit = keyInBox(value, index, event.key);
    if (!edit) return;
    event.preventDefault();
    apply(edit);
  };

  return (
    <fieldset aria-label="6-digit code" data-slot="code-input" className="m-0 flex gap-2 border-0 p-0">
      {BOXES.map((index) => (
        <input
          key={index}
          ref={(element) => {
            boxes.current[index] = element;
          }}
          aria-label={`Digit ${index + 1} of ${CODE_LENGTH}`}
          aria-invalid={invalid || undefined}
          inputMode="numeric"
          autoComplete={index === 0 ? "one-time-code" : "off"}
          maxLength={index === 0 ? CODE_LENGTH : 1}
          disabled={disabled}
          value={value[index] ?? ""}
          onChange={(event) => apply(typeIntoBox(value, index, event.target.value))}
          onPaste={onPaste(index)}
          onKeyDown={onKeyDown(index)}
          onFocus={(event) => event.target.select()}
          className={cn(
            "h-11 w-10 rounded-md border border-slate-300 bg-white text-center font-mono text-lg text-slate-900 outline-none focus-visible:border-blue-500 focus-visible:ring-2 focus-visible:ring-blue-500/30 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-950 dark:text-slate-100",
            invalid && "border-red-500 dark:border-red-500",
          )}
        />
      ))}
    </fieldset>
  );
});
