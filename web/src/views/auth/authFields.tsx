// The fields the auth forms are made of: labelled text inputs, selects, and
// secret inputs for a secret kept beside its auth and for one kept in a
// record of its own.
import type { ReactNode } from "react";
import type { SecretEdit, SecretValue } from "../../model/documents";
import type { SecretChange } from "../../workbench/secrets";
import { cn } from "../../ui/cn";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";
import { SecretField } from "../secret/SecretField";
import { TemplateField } from "../editor/TemplateField";

const AUTH_TEXT = "px-2 text-sm leading-[30px]";
const AUTH_BOX =
  "h-8 rounded-md border border-slate-300 outline-none placeholder:text-slate-400 focus-visible:border-blue-500 focus-visible:ring-2 focus-visible:ring-blue-500/30 dark:border-slate-700 dark:placeholder:text-slate-500";

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <span className="text-xs font-medium text-slate-600 dark:text-slate-300">{label}</span>
      {children}
    </div>
  );
}

/** A plain field whose label also names the input; the placeholder is the label unless one is given. */
export function TextField({
  label,
  value,
  placeholder,
  mono = false,
  onChange,
}: {
  label: string;
  value: string;
  placeholder?: string;
  mono?: boolean;
  onChange: (value: string) => void;
}) {
  return (
    <Field label={label}>
      <TemplateField
        aria-label={label}
        placeholder={placeholder ?? label}
        textClassName={cn(AUTH_TEXT, mono && "font-mono")}
        boxClassName={AUTH_BOX}
        value={value}
        onChange={onChange}
      />
    </Field>
  );
}

/** Where an API key or a token goes. */
export const HEADER_OR_QUERY: ReadonlyArray<{ value: "header" | "query"; label: string }> = [
  { value: "header", label: "Header" },
  { value: "query", label: "Query param" },
];

export function ChoiceField<T extends string>({
  label,
  value,
  choices,
  onChange,
  className = "w-48",
}: {
  label: string;
  value: T;
  choices: ReadonlyArray<{ value: T; label: string }>;
  onChange: (value: T) => void;
  className?: string;
}) {
  return (
    <Field label={label}>
      <Select value={value} onValueChange={(next) => onChange(next as T)}>
        <SelectTrigger aria-label={label} className={className}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {choices.map((choice) => (
            <SelectItem key={choice.value} value={choice.value}>
              {choice.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </Field>
  );
}

interface SecretState {
  hasValue: boolean;
  secretEdit: SecretEdit;
  secretOriginal?: string | null;
}

/** A change lands on the secret and its edit state together. */
export function withChange<S extends SecretState>(state: S, field: keyof S, change: SecretChange): S {
  const next: S = { ...state, [field]: change.value, secretEdit: change.secretEdit };
  if (change.secretOriginal !== undefined) next.secretOriginal = change.secretOriginal;
  return next;
}

/** The secret of an auth that keeps one beside its other fields (`password`, `token`, `value`). */
export function AuthSecret<A extends SecretState & Record<K, string | null>, K extends keyof A>({
  auth,
  field,
  label,
  placeholder,
  onChange,
}: {
  auth: A;
  field: K;
  label: string;
  placeholder: string;
  onChange: (auth: A) => void;
}) {
  return (
    <SecretField
      showLabel
      label={label}
      placeholder={placeholder}
      value={auth[field]}
      hasValue={auth.hasValue}
      secretEdit={auth.secretEdit}
      secretOriginal={auth.secretOriginal}
      onChange={(change) => onChange(withChange(auth, field, change))}
    />
  );
}

/** A secret kept in a record of its own (AWS keys, OAuth 2.0 client secret and tokens). */
export function ValueSecret({
  secret,
  label,
  placeholder,
  onChange,
}: {
  secret: SecretValue;
  label: string;
  placeholder: string;
  onChange: (secret: SecretValue) => void;
}) {
  return (
    <SecretField
      showLabel
      label={label}
      placeholder={placeholder}
      value={secret.value}
      hasValue={secret.hasValue}
      secretEdit={secret.secretEdit}
      secretOriginal={secret.secretOriginal}
      onChange={(change) => onChange(withChange(secret, "value", change))}
    />
  );
}
