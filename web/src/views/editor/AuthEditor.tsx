// The Auth tab: the type, then the fields of that type with their secret.
import type { ReactNode } from "react";
import { freshAuth } from "../../workbench/drafts";
import type { ApiKeyAuth, Auth, AuthType } from "../../model/documents";
import { type SecretChange, SECRET_NOTE } from "../../workbench/secrets";
import { SecretField } from "../secret/SecretField";
import { cn } from "../../ui/cn";
import { TemplateField } from "./TemplateField";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";

export const AUTH_TYPES: ReadonlyArray<{ type: AuthType; label: string }> = [
  { type: "none", label: "No auth" },
  { type: "bearer", label: "Bearer" },
  { type: "basic", label: "Basic" },
  { type: "apikey", label: "API key" },
];

export interface AuthEditorProps {
  auth: Auth;
  onChange: (auth: Auth) => void;
}

const AUTH_TEXT = "px-2 text-sm leading-[30px]";
const AUTH_BOX =
  "h-8 rounded-md border border-slate-300 outline-none placeholder:text-slate-400 focus-visible:border-blue-500 focus-visible:ring-2 focus-visible:ring-blue-500/30 dark:border-slate-700 dark:placeholder:text-slate-500";

type SecretAuth = Exclude<Auth, { type: "none" }>;

/** A secret change lands on the secret field and its edit state together. */
function withSecret<A extends SecretAuth>(auth: A, field: keyof A, change: SecretChange): A {
  const next: A = { ...auth, [field]: change.value, secretEdit: change.secretEdit };
  if (change.secretOriginal !== undefined) next.secretOriginal = change.secretOriginal;
  return next;
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <span className="text-xs font-medium text-slate-600 dark:text-slate-300">{label}</span>
      {children}
    </div>
  );
}

/** A plain field whose label also names and hints the input. */
function TextField({
  label,
  value,
  className,
  onChange,
}: {
  label: string;
  value: string;
  className?: string;
  onChange: (value: string) => void;
}) {
  return (
    <Field label={label}>
      <TemplateField
        aria-label={label}
        placeholder={label}
        textClassName={cn(AUTH_TEXT, className)}
        boxClassName={AUTH_BOX}
        value={value}
        onChange={onChange}
      />
    </Field>
  );
}

/** The auth's secret field, with the stored-value state every auth type carries. */
function AuthSecret<A extends SecretAuth & Record<K, string | null>, K extends keyof A>({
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
  onChange: (auth: Auth) => void;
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
      onChange={(change) => onChange(withSecret(auth, field, change))}
    />
  );
}

export function AuthEditor({ auth, onChange }: AuthEditorProps) {
  return (
    <div data-slot="auth-editor" className="flex max-w-xl flex-col gap-3">
      <Select value={auth.type} onValueChange={(type) => onChange(freshAuth(type as AuthType))}>
        <SelectTrigger aria-label="Auth type" className="w-40">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {AUTH_TYPES.map(({ type, label }) => (
            <SelectItem key={type} value={type}>
              {label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      {auth.type === "bearer" && (
        <AuthSecret auth={auth} field="token" label="Token" placeholder="{{token}}" onChange={onChange} />
      )}
      {auth.type === "basic" && (
        <>
          <TextField label="Username" value={auth.username} onChange={(username) => onChange({ ...auth, username })} />
          <AuthSecret auth={auth} field="password" label="Password" placeholder="{{password}}" onChange={onChange} />
        </>
      )}
      {auth.type === "apikey" && (
        <>
          <TextField
            label="Key"
            className="font-mono"
            value={auth.key}
            onChange={(key) => onChange({ ...auth, key })}
          />
          <AuthSecret auth={auth} field="value" label="Value" placeholder="{{apiKey}}" onChange={onChange} />
          <Field label="Send API key in">
            <Select value={auth.in} onValueChange={(where) => onChange({ ...auth, in: where as ApiKeyAuth["in"] })}>
              <SelectTrigger aria-label="Send API key in" className="w-40">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="header">Header</SelectItem>
                <SelectItem value="query">Query param</SelectItem>
              </SelectContent>
            </Select>
          </Field>
        </>
      )}
      {auth.type !== "none" && <p className="text-xs text-slate-500 dark:text-slate-400">{SECRET_NOTE}</p>}
    </div>
  );
}
