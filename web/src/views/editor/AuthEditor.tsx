// The Auth tab: the type, then the fields of that type with their secret.
import type { ReactNode } from "react";
import { freshAuth } from "../../workbench/drafts";
import type { ApiKeyAuth, Auth, AuthType } from "../../workbench/documents";
import { type SecretChange, SECRET_NOTE } from "../../workbench/secrets";
import { SecretField } from "../secret/SecretField";
import { Input } from "../ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../ui/select";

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

/** A secret change lands on the secret field and its edit state together. */
function withSecret<A extends Exclude<Auth, { type: "none" }>>(auth: A, field: keyof A, change: SecretChange): A {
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
        <SecretField
          showLabel
          label="Token"
          placeholder="{{token}}"
          value={auth.token}
          hasValue={auth.hasValue}
          secretEdit={auth.secretEdit}
          secretOriginal={auth.secretOriginal}
          onChange={(change) => onChange(withSecret(auth, "token", change))}
        />
      )}
      {auth.type === "basic" && (
        <>
          <Field label="Username">
            <Input
              aria-label="Username"
              placeholder="Username"
              autoComplete="off"
              spellCheck={false}
              value={auth.username}
              onChange={(event) => onChange({ ...auth, username: event.target.value })}
            />
          </Field>
          <SecretField
            showLabel
            label="Password"
            placeholder="{{password}}"
            value={auth.password}
            hasValue={auth.hasValue}
            secretEdit={auth.secretEdit}
            secretOriginal={auth.secretOriginal}
            onChange={(change) => onChange(withSecret(auth, "password", change))}
          />
        </>
      )}
      {auth.type === "apikey" && (
        <>
          <Field label="Key">
            <Input
              aria-label="Key"
              placeholder="Key"
              autoComplete="off"
              spellCheck={false}
              className="font-mono"
              value={auth.key}
              onChange={(event) => onChange({ ...auth, key: event.target.value })}
            />
          </Field>
          <SecretField
            showLabel
            label="Value"
            placeholder="{{apiKey}}"
            value={auth.value}
            hasValue={auth.hasValue}
            secretEdit={auth.secretEdit}
            secretOriginal={auth.secretOriginal}
            onChange={(change) => onChange(withSecret(auth, "value", change))}
          />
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
