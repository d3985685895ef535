// Getting OAuth 2.0 tokens through the core: "Get new token" for an
// authorisation of a tab, folder or collection, and, before a send, a token
// renewed or got by the core alone when the one in hand will not do.
import type { DeviceAuthorization, OAuth2Settings, OAuth2Token } from "../model/bridgeRecords";
import type { Auth, OAuth2Auth } from "../model/documents";
import { hasCode, messageOf } from "../native/errors";
import type { AuthOwner, ResolvedAuth } from "./inheritedAuth";
import type { NativeCall } from "./nativeCall";
import { needsNoBrowser, oauth2Settings, TOKEN_EXPIRED, TOKEN_MISSING, tokenFields, tokenState } from "./oauth2Tokens";
import { globalsOf, selectedEnvironment, type WorkbenchState } from "./state";
import type { WorkbenchStore } from "./store";
import { createFiller, PreparationError } from "./variables";

export interface TokenDeps {
  store: WorkbenchStore;
  native: NativeCall;
  now: () => number;
}

export type TokenOutcome = { ok: true; token: OAuth2Token } | { ok: false; cancelled: boolean; message: string };

/** What a send goes out with: the authorisation with a token that will do, or why there is none. */
export type ReadyAuth = { ok: true; auth: Auth } | { ok: false; cancelled: boolean; message: string };

export interface TokenProgress {
  /** The device code to show while the core waits for it to be approved. */
  onDevice?: (device: DeviceAuthorization) => void;
}

function ownerDocument(state: WorkbenchState, owner: AuthOwner): { auth?: Auth; collectionId: string } | undefined {
  switch (owner.kind) {
    case "tab": {
      const draft = state.tabs.find((tab) => tab.id === owner.tabId)?.draft;
      return draft && { auth: draft.auth, collectionId: draft.collectionId };
    }
    case "folder":
      return state.folders.find((folder) => folder.id === owner.id);
    case "collection": {
      const collection = state.collections.find((c) => c.id === owner.id);
      return collection && { auth: collection.auth, collectionId: collection.id };
    }
  }
}

function failed(failure: unknown): { ok: false; cancelled: boolean; message: string } {
  return { ok: false, cancelled: hasCode(failure, "cancelled"), message: messageOf(failure) };
}

export function createTokenOperations({ store, native, now }: TokenDeps) {
  /** The settings of `auth` filled from the selected environment, the owner's collection and the globals. */
  function settingsFor(auth: OAuth2Auth, collectionId: string, grant?: OAuth2Settings["grantType"]): OAuth2Settings {
    const state = store.getState();
    const collection = state.collections.find((c) => c.id === collectionId) ?? null;
    return oauth2Settings(auth, createFiller([selectedEnvironment(state), collection, globalsOf(state)]), grant);
  }

  async function fetchToken(
    settings: OAuth2Settings,
    signal: AbortSignal,
    progress: TokenProgress,
  ): Promise<OAuth2Token> {
    if (settings.grantType === "authorization_code") return native("OAuth2Authorize", [settings], signal);
    if (settings.grantType === "device_code") {
      const device = await native("OAuth2DeviceStart", [settings], signal);
      progress.onDevice?.(device);
      return native("OAuth2DevicePoll", [settings, device], signal);
    }
    return native("OAuth2Token", [settings], signal);
  }

  /** Gets a token for the owner's authorisation and keeps it there. */
  async function obtain(
    owner: AuthOwner,
    signal: AbortSignal,
    progress: TokenProgress,
    grant?: OAuth2Settings["grantType"],
  ): Promise<TokenOutcome> {
    const document = ownerDocument(store.getState(), owner);
    const auth = document?.auth;
    if (!document || auth?.type !== "oauth2") return { ok: false, cancelled: false, message: TOKEN_MISSING };
    try {
      const settings = settingsFor(auth, document.collectionId, grant);
      const token = await fetchToken(settings, signal, progress);
      // The token lands on what holds the authorisation now, which may have been edited meanwhile.
      const current = ownerDocument(store.getState(), owner)?.auth;
      const previous = current?.type === "oauth2" ? current : auth;
      store.dispatch({ type: "auth-token", owner, token: tokenFields(token, previous, now()) });
      return { ok: true, token };
    } catch (failure) {
      if (failure instanceof PreparationError) return { ok: false, cancelled: false, message: failure.message };
      return failed(failure);
    }
  }

  async function renew(
    auth: OAuth2Auth,
    state: "refresh" | "fetch",
    owner: AuthOwner,
    signal: AbortSignal,
  ): Promise<ReadyAuth> {
    let outcome = await obtain(owner, signal, {}, state === "refresh" ? "refresh_token" : undefined);
    // A refused refresh token is replaced where the core can get a token alone.
    if (!outcome.ok && !outcome.cancelled && state === "refresh" && needsNoBrowser(auth))
      outcome = await obtain(owner, signal, {});
    if (!outcome.ok) return outcome;
    const renewed = ownerDocument(store.getState(), owner)?.auth;
    return { ok: true, auth: renewed?.type === "oauth2" ? renewed : auth };
  }

  return {
    getNewToken(owner: AuthOwner, signal: AbortSignal, progress: TokenProgress = {}): Promise<TokenOutcome> {
      return obtain(owner, signal, progress);
    },

    /**
     * Before a send: the authorisation as it can go out. An expired token is
     * renewed with its refresh token; a grant that needs no browser gets a
     * new one when there is none or the refresh is refused; otherwise the user
     * is told what to do.
     */
    readyAuth(resolved: ResolvedAuth, owner: AuthOwner | null, signal: AbortSignal): ReadyAuth | Promise<ReadyAuth> {
      const { auth } = resolved;
      // Answered at once when nothing is to be got, so such a send starts without a pause.
      if (auth.type !== "oauth2" || owner === null) return { ok: true, auth };
      const state = tokenState(auth, now());
      if (state === "usable") return { ok: true, auth };
      if (state === "expired") return { ok: false, cancelled: false, message: TOKEN_EXPIRED };
      if (state === "missing") return { ok: false, cancelled: false, message: TOKEN_MISSING };
      return renew(auth, state, owner, signal);
    },
  };
}

export type TokenOperations = ReturnType<typeof createTokenOperations>;
