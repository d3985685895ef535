// The Auth tab of a request, folder or collection: the type, then the fields
// of that type with their secrets, or what it inherits and from where.
import type { Auth, AuthType } from "../../model/documents";
import type { ResolvedAuth } from "../../workbench/inheritedAuth";
import { SECRET_NOTE } from "../../workbench/secrets";
import { freshAuth } from "../../workbench/drafts";
import { AuthSecret, ChoiceField, HEADER_OR_QUERY, TextField, ValueSecret } from "./authFields";
import { AUTH_TYPES } from "./authTypes";
import { InheritedNote } from "./InheritedNote";
import { OAuth2Editor } from "./OAuth2Editor";
import type { TokenControls } from "./TokenPanel";

export interface AuthEditorProps {
  auth: Auth;
  onChange: (auth: Auth) => void;
  /** What the parent gives; null for a collection, which has no parent to inherit from. */
  inherited: ResolvedAuth | null;
  /** Gets an OAuth 2.0 token for this authorisation. */
  tokens: TokenControls;
}

function TypeFields({ auth, onChange, tokens }: Omit<AuthEditorProps, "inherited">) {
  switch (auth.type) {
    case "none":
    case "inherit":
      return null;
    case "bearer":
      return <AuthSecret auth={auth} field="token" label="Token" placeholder="{{token}}" onChange={onChange} />;
    case "basic":
    case "digest":
      return (
        <>
          <TextField label="Username" value={auth.username} onChange={(username) => onChange({ ...auth, username })} />
          <AuthSecret auth={auth} field="password" label="Password" placeholder="{{password}}" onChange={onChange} />
        </>
      );
    case "ntlm":
      return (
        <>
          <TextField label="Username" value={auth.username} onChange={(username) => onChange({ ...auth, username })} />
          <AuthSecret auth={auth} field="password" label="Password" placeholder="{{password}}" onChange={onChange} />
          <TextField
            label="Domain"
            placeholder="Domain (optional)"
            value={auth.domain}
            onChange={(domain) => onChange({ ...auth, domain })}
          />
        </>
      );
    case "apikey":
      return (
        <>
          <TextField label="Key" mono value={auth.key} onChange={(key) => onChange({ ...auth, key })} />
          <AuthSecret auth={auth} field="value" label="Value" placeholder="{{apiKey}}" onChange={onChange} />
          <ChoiceField
            label="Send API key in"
            className="w-40"
            value={auth.in}
            choices={HEADER_OR_QUERY}
            onChange={(where) => onChange({ ...auth, in: where })}
          />
        </>
      );
    case "awsv4":
      return (
        <>
          <TextField
            label="Access key"
            mono
            value={auth.accessKey}
            onChange={(accessKey) => onChange({ ...auth, accessKey })}
          />
          <ValueSecret
            label="Secret key"
            placeholder="{{awsSecretKey}}"
            secret={auth.secretKey}
            onChange={(secretKey) => onChange({ ...auth, secretKey })}
          />
          <ValueSecret
            label="Session token"
            placeholder="Session token (optional)"
            secret={auth.sessionToken}
            onChange={(sessionToken) => onChange({ ...auth, sessionToken })}
          />
          <TextField
            label="Region"
            placeholder="us-east-1"
            value={auth.region}
            onChange={(region) => onChange({ ...auth, region })}
          />
          <TextField
            label="Service"
            placeholder="execute-api, s3, …"
            value={auth.service}
            onChange={(service) => onChange({ ...auth, service })}
          />
        </>
      );
    case "oauth2":
      return <OAuth2Editor auth={auth} onChange={onChange} tokens={tokens} />;
  }
}

export function AuthEditor({ auth, onChange, inherited, tokens }: AuthEditorProps) {
  const offered = AUTH_TYPES.filter(({ type }) => type !== "inherit" || inherited !== null);
  // A collection's auth read as inheriting (there is nothing to inherit from) is shown as none.
  const shown = auth.type === "inherit" && inherited === null ? "none" : auth.type;
  return (
    <div data-slot="auth-editor" className="flex max-w-xl flex-col gap-3">
      <ChoiceField<AuthType>
        label="Auth type"
        value={shown}
        choices={offered.map(({ type, label }) => ({ value: type, label }))}
        onChange={(type) => onChange(freshAuth(type))}
      />
      {auth.type === "inherit" && inherited !== null ? <InheritedNote inherited={inherited} /> : null}
      <TypeFields auth={auth} onChange={onChange} tokens={tokens} />
      {auth.type !== "none" && auth.type !== "inherit" && (
        <p className="text-xs text-slate-500 dark:text-slate-400">{SECRET_NOTE}</p>
      )}
    </div>
  );
}
