// The token of an OAuth 2.0 authorisation: what is held and until when, and
// "Get new token" with what the flow needs meanwhile (the browser, a device
// code to enter) and, once done, the token's answer and timing.
import { useEffect, useRef, useState } from "react";
import type { DeviceAuthorization, OAuth2Token } from "../../model/bridgeRecords";
import type { OAuth2Auth } from "../../model/documents";
import type { TokenOutcome, TokenProgress } from "../../workbench/tokenOperations";
import { Button } from "../../ui/button";
import { Spinner } from "../../ui/spinner";
import { ValueSecret } from "./authFields";

export interface TokenControls {
  getNewToken: (signal: AbortSignal, progress: TokenProgress) => Promise<TokenOutcome>;
}

type Flow =
  | { phase: "idle" }
  | { phase: "running"; device: DeviceAuthorization | null }
  | { phase: "done"; token: OAuth2Token }
  | { phase: "failed"; message: string };

/** "expires in 59 minutes", "expired 3 minutes ago", or that it is not known. */
export function expirySentence(expiresAt: number | null, nowMs: number): string {
  if (expiresAt === null) return "Its lifetime is not known.";
  const minutes = Math.round(Math.abs(expiresAt - nowMs) / 60_000);
  const span = minutes < 1 ? "less than a minute" : minutes === 1 ? "1 minute" : `${minutes} minutes`;
  return expiresAt > nowMs
    ? `It expires in ${span}.`
    : `It expired ${span === "less than a minute" ? "just now" : `${span} ago`}.`;
}

function waitingText(auth: OAuth2Auth): string {
  if (auth.grantType === "authorization_code") return "Waiting for the authorization in the browser…";
  if (auth.grantType === "device_code") return "Asking for a device code…";
  return "Getting a token…";
}

function DeviceCode({ device }: { device: DeviceAuthorization }) {
  const link = device.verificationUriComplete || device.verificationUri;
  return (
    <div
      data-testid="device-code"
      className="flex flex-col gap-1 rounded-md border border-slate-200 p-3 dark:border-slate-700"
    >
      <span className="text-sm">Enter this code at the address below, which has been opened in your browser:</span>
      <span className="font-mono text-lg tracking-widest select-all">{device.userCode}</span>
      <span className="font-mono text-xs break-all select-all">{link}</span>
    </div>
  );
}

function TokenDetails({ token }: { token: OAuth2Token }) {
  return (
    <div data-testid="token-details" className="flex flex-col gap-1 text-xs text-slate-600 dark:text-slate-300">
      <span>
        {`Got ${token.tokenType ? `a ${token.tokenType} token` : "a token"} in ${Math.round(token.durationMs)} ms` +
          (token.scope ? ` for the scope “${token.scope}”.` : ".")}
      </span>
      {token.phases.length > 0 && (
        <span className="tabular-nums">
          {token.phases.map((phase) => `${phase.name} ${phase.ms.toFixed(1)} ms`).join(" · ")}
        </span>
      )}
      <pre
        data-testid="token-answer"
        className="max-h-48 overflow-auto rounded bg-slate-100 p-2 font-mono whitespace-pre-wrap break-all dark:bg-slate-900"
      >
        {rawText(token.raw)}
      </pre>
    </div>
  );
}

function rawText(raw: string): string {
  try {
    return JSON.stringify(JSON.parse(raw), null, 2);
  } catch {
    return raw;
  }
}

export function TokenPanel({
  auth,
  onChange,
  tokens,
}: {
  auth: OAuth2Auth;
  onChange: (auth: OAuth2Auth) => void;
  tokens: TokenControls;
}) {
  const [flow, setFlow] = useState<Flow>({ phase: "idle" });
  const running = useRef<AbortController | null>(null);
  // A flow still waiting ends with the panel.
  useEffect(() => () => running.current?.abort(), []);

  async function getToken() {
    const controller = new AbortController();
    running.current = controller;
    setFlow({ phase: "running", device: null });
    const outcome = await tokens.getNewToken(controller.signal, {
      onDevice: (device) => setFlow({ phase: "running", device }),
    });
    if (running.current !== controller) return;
    running.current = null;
    if (outcome.ok) setFlow({ phase: "done", token: outcome.token });
    else setFlow(outcome.cancelled ? { phase: "idle" } : { phase: "failed", message: outcome.message });
  }

  const held = (auth.accessToken.value ?? "") !== "";
  return (
    <section aria-label="Token" className="flex flex-col gap-3 border-t border-slate-200 pt-3 dark:border-slate-800">
      <ValueSecret
        label="Access token"
        placeholder="Get a new token, or paste one"
        secret={auth.accessToken}
        onChange={(accessToken) => onChange({ ...auth, accessToken })}
      />
      {held && (
        <p data-testid="token-state" className="text-xs text-slate-600 dark:text-slate-300">
          {`${auth.tokenType || "The"} token is held. ${expirySentence(auth.expiresAt, Date.now())}`}
          {auth.grantedScope ? ` Scope: ${auth.grantedScope}.` : ""}
          {(auth.refreshToken.value ?? "") !== ""
            ? " It is renewed with its refresh token before a send once it expires."
            : ""}
        </p>
      )}
      <div className="flex items-center gap-2">
        {flow.phase === "running" ? (
          <>
            <Button onClick={() => running.current?.abort()}>Cancel</Button>
            <Spinner />
            <span className="text-sm text-slate-600 dark:text-slate-300">
              {flow.device ? "Waiting for the code to be approved…" : waitingText(auth)}
            </span>
          </>
        ) : (
          <Button variant="primary" onClick={() => void getToken()}>
            Get new token
          </Button>
        )}
      </div>
      {flow.phase === "running" && flow.device && <DeviceCode device={flow.device} />}
      {flow.phase === "failed" && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {flow.message}
        </p>
      )}
      {flow.phase === "done" && <TokenDetails token={flow.token} />}
    </section>
  );
}
