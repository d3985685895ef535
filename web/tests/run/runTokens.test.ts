// A run's tokens: got once for each authorisation as it is filled, reused
// while good, and a held token of a browser grant sent as it is.
import { describe, expect, test } from "vitest";
import type { OAuth2Settings, OAuth2Token } from "../../src/model/bridgeRecords";
import type { OAuth2Auth, Variable } from "../../src/model/documents";
import { DEFAULT_TRANSPORT } from "../../src/model/transport";
import { RunTokens } from "../../src/run/runTokens";
import { freshOAuth2 } from "../../src/workbench/drafts";
import type { ResolvedAuth } from "../../src/workbench/inheritedAuth";

const held = (value: string) => ({ value, hasValue: false, secretEdit: "set" as const, secretOriginal: null });
const variable = (key: string, value: string): Variable => ({ key, value, enabled: true, secret: false });

function resolved(fields: Partial<OAuth2Auth>, id = "col_1"): ResolvedAuth {
  const auth: OAuth2Auth = {
    ...freshOAuth2(),
    grantType: "client_credentials",
    tokenUrl: "https://id.test/token",
    clientId: "{{client}}",
    ...fields,
  };
  return { auth, source: { kind: "collection", id, name: "C" } };
}

function tokensCounting() {
  const asked: OAuth2Settings[] = [];
  const tokens = new RunTokens(
    async (settings): Promise<OAuth2Token> => {
      asked.push(settings);
      return {
        accessToken: `t-${asked.length}`,
        refreshToken: "",
        tokenType: "Bearer",
        expiresIn: 3600,
        scope: "",
        raw: "{}",
        status: 200,
        durationMs: 1,
        phases: [],
      };
    },
    DEFAULT_TRANSPORT,
    () => 0,
  );
  return { asked, tokens };
}

const scopes = (client: string) => ({ environment: [variable("client", client)], collection: [], globals: [] });

describe("RunTokens", () => {
  test("one token per authorisation and client, reused for the rest of the run", async () => {
    const { asked, tokens } = tokensCounting();
    const tokenOf = async (auth: ResolvedAuth, client: string) => {
      const ready = await tokens.ready(auth, scopes(client));
      return ready.ok && ready.auth.type === "oauth2" ? ready.auth.accessToken.value : ready;
    };
    const collection = resolved({});
    expect(await tokenOf(collection, "a")).toBe("t-1");
    expect(await tokenOf(collection, "a")).toBe("t-1");
    // Another client id from the data is another token; so is another place with its own settings.
    expect(await tokenOf(collection, "b")).toBe("t-2");
    expect(await tokenOf(resolved({}, "col_2"), "a")).toBe("t-3");
    expect(asked.map((settings) => settings.clientId)).toEqual(["a", "b", "a"]);
  });

  test("a browser grant goes with the token it holds, and without one fails in words", async () => {
    const { asked, tokens } = tokensCounting();
    const live = resolved({ grantType: "authorization_code", accessToken: held("kept"), expiresAt: null });
    expect(await tokens.ready(live, scopes("a"))).toMatchObject({ ok: true, auth: { accessToken: { value: "kept" } } });
    const none = await tokens.ready(resolved({ grantType: "device_code" }), scopes("a"));
    expect(none).toEqual({
      ok: false,
      message:
        "There is no OAuth 2.0 token, and the device code grant needs a browser, which a command-line run does not " +
        "open. Get a token in the window, or use a grant that needs no browser.",
    });
    expect(asked).toEqual([]);
  });

  test("an unknown variable in the settings fails the request with the usual sentence", async () => {
    const { tokens } = tokensCounting();
    const ready = await tokens.ready(resolved({ clientId: "{{missing}}" }), scopes("a"));
    expect(ready).toMatchObject({ ok: false, message: expect.stringContaining("missing") });
  });
});
