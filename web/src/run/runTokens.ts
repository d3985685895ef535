// OAuth 2.0 tokens in a run. The core gets them (the same call as "Get new
// token") for the grants that need no browser: once per run for each
// authorisation, kept while they are good and renewed with the refresh token
// on expiry. A grant that needs a browser goes with the token it holds, or
// its requests fail with a sentence saying why. No token is reported.
import type { OAuth2Settings, OAuth2Token } from "../model/bridgeRecords";
import type { OAuth2Auth } from "../model/documents";
import type { TransportSettings } from "../model/transport";
import { messageOf } from "../native/errors";
import type { AuthSource, ResolvedAuth } from "../workbench/inheritedAuth";
import type { FlowScopes } from "../workbench/scriptFlow";
import { needsNoBrowser, oauth2Settings, tokenFields, tokenState, withTransport } from "../workbench/oauth2Tokens";
import { createFiller } from "../workbench/variables";

/** Gets a token for the settings, or throws the core's error. */
export type TokenFetch = (settings: OAuth2Settings) => Promise<OAuth2Token>;

export type RunAuth = { ok: true; auth: ResolvedAuth["auth"] } | { ok: false; message: string };

const GRANT_NAMES: Record<OAuth2Auth["grantType"], string> = {
  authorization_code: "authorization code",
  device_code: "device code",
  client_credentials: "client credentials",
  password: "password",
};

function browserGrantMessage(auth: Pick<OAuth2Auth, "grantType">, expired: boolean): string {
  const why = expired ? "The access token has expired and there is no refresh token" : "There is no OAuth 2.0 token";
  return (
    `${why}, and the ${GRANT_NAMES[auth.grantType]} grant needs a browser, which a command-line run does not open. ` +
    "Get a token in the window, or use a grant that needs no browser."
  );
}

function placeOf(source: AuthSource): string {
  return source.kind === "folder" || source.kind === "collection" ? `${source.kind}:${source.id}` : source.kind;
}

export class RunTokens {
  /** The authorisations with the tokens this run got, by where they are set and what they ask for. */
  private readonly held = new Map<string, OAuth2Auth>();

  constructor(
    private readonly fetch: TokenFetch,
    private readonly transport: TransportSettings,
    private readonly now: () => number,
  ) {}

  /** The authorisation a request goes out with, its token got or renewed when the one in hand will not do. */
  async ready(resolved: ResolvedAuth, scopes: FlowScopes): Promise<RunAuth> {
    const { auth } = resolved;
    if (auth.type !== "oauth2") return { ok: true, auth };
    const filler = createFiller([
      { variables: scopes.environment ?? [] },
      { variables: scopes.collection },
      { variables: scopes.globals },
    ]);
    let settings: OAuth2Settings;
    try {
      settings = withTransport(oauth2Settings(auth, filler), this.transport);
    } catch (error) {
      return { ok: false, message: messageOf(error) };
    }
    // The same authorisation filled differently (another client id from the data, say) is another token.
    const { refreshToken: _refresh, ...asked } = settings;
    const key = `${placeOf(resolved.source)} ${JSON.stringify(asked)}`;
    const current = this.held.get(key) ?? auth;
    const state = tokenState(current, this.now());
    if (state === "usable") return { ok: true, auth: current };
    if (state === "expired" || state === "missing")
      return { ok: false, message: browserGrantMessage(auth, state === "expired") };
    const refresh = {
      ...settings,
      grantType: "refresh_token" as const,
      refreshToken: current.refreshToken.value ?? "",
    };
    let got = await this.got(state === "refresh" ? refresh : settings);
    // A refused refresh token is replaced where the core can get a token alone.
    if (!got.ok && state === "refresh" && needsNoBrowser(auth)) got = await this.got(settings);
    if (!got.ok) return got;
    const renewed: OAuth2Auth = { ...current, ...tokenFields(got.token, current, this.now()) };
    this.held.set(key, renewed);
    return { ok: true, auth: renewed };
  }

  private async got(
    settings: OAuth2Settings,
  ): Promise<{ ok: true; token: OAuth2Token } | { ok: false; message: string }> {
    try {
      return { ok: true, token: await this.fetch(settings) };
    } catch (error) {
      return { ok: false, message: messageOf(error) };
    }
  }
}
