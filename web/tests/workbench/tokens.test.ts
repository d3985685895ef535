// Before a send, an OAuth 2.0 token that will not do is renewed through the
// core, or the user is told why there is none; the token that comes back
// lands on the collection that holds the authorisation, with its expiry.
import { describe, expect, test } from "vitest";
import type { OAuth2Settings, OAuth2Token } from "../../src/model/bridgeRecords";
import type { OAuth2Auth } from "../../src/model/documents";
import { NativeError } from "../../src/native/errors";
import { freshOAuth2 } from "../../src/workbench/drafts";
import { TOKEN_EXPIRED, TOKEN_MISSING } from "../../src/workbench/oauth2Tokens";
import type { NativeCall } from "../../src/workbench/nativeCall";
import { createWorkbenchStore } from "../../src/workbench/store";
import { createTokenOperations } from "../../src/workbench/tokenOperations";
import { collection, environment, stateWith, variable } from "./fixtures";

const NOW = 1_000_000;
const held = (value: string) => ({ value, hasValue: false, secretEdit: "set" as const, secretOriginal: null });

function oauth(fields: Partial<OAuth2Auth>): OAuth2Auth {
  return {
    ...freshOAuth2(),
    grantType: "client_credentials",
    tokenUrl: "{{idp}}/token",
    clientId: "app",
    clientSecret: held("{{secret}}"),
    ...fields,
  };
}

const token = (accessToken: string, refreshToken = ""): OAuth2Token => ({
  accessToken,
  refreshToken,
  tokenType: "Bearer",
  expiresIn: 60,
  scope: "read",
  raw: "{}",
  status: 200,
  durationMs: 3,
  phases: [],
});

/** The store holding `auth` on collection col_1, and a core that answers token calls in turn. */
function setup(auth: OAuth2Auth, answers: Array<OAuth2Token | NativeError>) {
  const store = createWorkbenchStore(
    stateWith({
      collections: [collection("col_1", { name: "Billing", auth })],
      environments: [environment("env", [variable("idp", "https://id.test"), variable("secret", "s3")])],
      environmentId: "env",
    }),
  );
  const calls: Array<{ method: string; settings: OAuth2Settings }> = [];
  const native = (async (method: string, args: unknown[]) => {
    calls.push({ method, settings: args[0] as OAuth2Settings });
    const next = answers.shift();
    if (!next) throw new Error("no more answers");
    if (next instanceof NativeError) throw next;
    return next;
  }) as NativeCall;
  const tokens = createTokenOperations({ store, native, now: () => NOW });
  const ready = () =>
    tokens.readyAuth(
      { auth, source: { kind: "collection", id: "col_1", name: "Billing" } },
      { kind: "collection", id: "col_1" },
      new AbortController().signal,
    );
  const stored = () => store.getState().collections[0]?.auth as OAuth2Auth;
  return { calls, ready, stored };
}

const refused = new NativeError("oauth2", "The token endpoint did not accept the grant (invalid_grant).");

describe("readyAuth", () => {
  test("a live token goes out as it is, without a call", async () => {
    const { calls, ready } = setup(oauth({ accessToken: held("live"), expiresAt: NOW + 60_000 }), []);
    expect(await ready()).toMatchObject({ ok: true, auth: { accessToken: { value: "live" } } });
    expect(calls).toEqual([]);
  });

  test("an expired token is renewed with its refresh token, filled from the environment, and kept", async () => {
    const { calls, ready, stored } = setup(
      oauth({ accessToken: held("old"), refreshToken: held("rt-1"), expiresAt: NOW - 1 }),
      [token("new")],
    );
    expect(await ready()).toMatchObject({ ok: true, auth: { accessToken: { value: "new" } } });
    expect(calls.map(({ method, settings }) => [method, settings.grantType, settings.refreshToken])).toEqual([
      ["OAuth2Token", "refresh_token", "rt-1"],
    ]);
    expect(calls[0]?.settings).toMatchObject({ tokenUrl: "https://id.test/token", clientSecret: "s3" });
    // The server gave no new refresh token: the one in hand is kept.
    expect(stored()).toMatchObject({
      accessToken: { value: "new" },
      refreshToken: { value: "rt-1" },
      expiresAt: NOW + 60_000,
      grantedScope: "read",
    });
  });

  test("a refused refresh token is replaced by a new grant where the core can get one alone", async () => {
    const { calls, ready } = setup(oauth({ accessToken: held("old"), refreshToken: held("rt"), expiresAt: 0 }), [
      refused,
      token("fresh", "rt-2"),
    ]);
    expect(await ready()).toMatchObject({ ok: true, auth: { refreshToken: { value: "rt-2" } } });
    expect(calls.map(({ settings }) => settings.grantType)).toEqual(["refresh_token", "client_credentials"]);
  });

  test.each([
    ["no token, a grant that needs no browser: got at once", oauth({}), [token("t")], { ok: true }],
    [
      "expired, no refresh token, authorization code: the user is told",
      oauth({ grantType: "authorization_code", accessToken: held("old"), expiresAt: 0 }),
      [],
      { ok: false, message: TOKEN_EXPIRED },
    ],
    [
      "no token, device code: the user is told",
      oauth({ grantType: "device_code" }),
      [],
      { ok: false, message: TOKEN_MISSING },
    ],
    [
      "a refused refresh for the authorization code: the server's words",
      oauth({ grantType: "authorization_code", accessToken: held("o"), refreshToken: held("r"), expiresAt: 0 }),
      [refused],
      { ok: false, message: refused.message },
    ],
  ] as const)("%s", async (_, auth, answers, expected) => {
    const { ready } = setup(auth, [...answers]);
    expect(await ready()).toMatchObject(expected);
  });
});
