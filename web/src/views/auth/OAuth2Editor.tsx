// The settings of an OAuth 2.0 authorisation: the grant and its endpoints,
// the client and how it proves itself, what is asked for, where the token
// goes, and the token panel.
import type { OAuth2Auth, OAuth2Grant } from "../../model/documents";
import { RowTable } from "../editor/RowTable";
import { ChoiceField, Field, HEADER_OR_QUERY, TextField, ValueSecret } from "./authFields";
import { type TokenControls, TokenPanel } from "./TokenPanel";

const GRANTS: ReadonlyArray<{ value: OAuth2Grant; label: string }> = [
  { value: "authorization_code", label: "Authorization code (PKCE)" },
  { value: "client_credentials", label: "Client credentials" },
  { value: "password", label: "Password" },
  { value: "device_code", label: "Device code" },
];

export const LOOPBACK_NOTE =
  "The browser comes back to http://127.0.0.1 on this computer, at a port chosen each time: register http://127.0.0.1/callback with the authorization server.";

export function OAuth2Editor({
  auth,
  onChange,
  tokens,
}: {
  auth: OAuth2Auth;
  onChange: (auth: OAuth2Auth) => void;
  tokens: TokenControls;
}) {
  const patch = (change: Partial<OAuth2Auth>) => onChange({ ...auth, ...change });
  const grant = auth.grantType;
  return (
    <div data-slot="oauth2-editor" className="flex flex-col gap-3">
      <ChoiceField
        label="Grant type"
        className="w-64"
        value={grant}
        choices={GRANTS}
        onChange={(grantType) => patch({ grantType })}
      />
      {grant === "authorization_code" && (
        <>
          <TextField label="Auth URL" mono value={auth.authUrl} onChange={(authUrl) => patch({ authUrl })} />
          <p className="text-xs text-slate-500 dark:text-slate-400">{LOOPBACK_NOTE}</p>
        </>
      )}
      {grant === "device_code" && (
        <TextField
          label="Device authorization URL"
          mono
          value={auth.deviceUrl}
          onChange={(deviceUrl) => patch({ deviceUrl })}
        />
      )}
      <TextField label="Token URL" mono value={auth.tokenUrl} onChange={(tokenUrl) => patch({ tokenUrl })} />
      <TextField label="Client ID" mono value={auth.clientId} onChange={(clientId) => patch({ clientId })} />
      <ValueSecret
        label="Client secret"
        placeholder="{{clientSecret}}"
        secret={auth.clientSecret}
        onChange={(clientSecret) => patch({ clientSecret })}
      />
      {grant === "password" && (
        <>
          <TextField label="Username" value={auth.username} onChange={(username) => patch({ username })} />
          <ValueSecret
            label="Password"
            placeholder="{{password}}"
            secret={auth.userPassword}
            onChange={(userPassword) => patch({ userPassword })}
          />
        </>
      )}
      <TextField label="Scope" placeholder="read write" value={auth.scope} onChange={(scope) => patch({ scope })} />
      <TextField
        label="Audience"
        placeholder="Audience (optional)"
        value={auth.audience}
        onChange={(audience) => patch({ audience })}
      />
      <TextField
        label="Resource"
        placeholder="Resource (optional)"
        value={auth.resource}
        onChange={(resource) => patch({ resource })}
      />
      <ChoiceField
        label="Client authentication"
        className="w-64"
        value={auth.clientAuth}
        choices={[
          { value: "basic", label: "Basic auth header" },
          { value: "body", label: "Client ID and secret in the body" },
        ]}
        onChange={(clientAuth) => patch({ clientAuth })}
      />
      <Field label="Extra parameters">
        <RowTable label="Extra parameters" rows={auth.extraParams} onChange={(extraParams) => patch({ extraParams })} />
      </Field>
      <ChoiceField
        label="Send token in"
        className="w-40"
        value={auth.tokenIn}
        choices={HEADER_OR_QUERY}
        onChange={(tokenIn) => patch({ tokenIn })}
      />
      {auth.tokenIn === "header" ? (
        <TextField
          label="Header prefix"
          placeholder="Bearer"
          value={auth.headerPrefix}
          onChange={(headerPrefix) => patch({ headerPrefix })}
        />
      ) : (
        <TextField
          label="Query parameter"
          mono
          placeholder="access_token"
          value={auth.queryName}
          onChange={(queryName) => patch({ queryName })}
        />
      )}
      <TokenPanel auth={auth} onChange={onChange} tokens={tokens} />
    </div>
  );
}
