// A token got for an OAuth 2.0 authorisation lands on the document that holds
// it. It is no edit of the user's: a tab's draft does not become unsaved, and
// the saved request behind it takes the token too, so it is kept.
import type { Auth } from "../model/documents";
import type { AuthOwner } from "./inheritedAuth";
import type { TokenFields } from "./oauth2Tokens";
import type { WorkbenchState } from "./state";

function withToken<T extends { auth?: Auth }>(document: T, token: TokenFields): T {
  return document.auth?.type === "oauth2" ? { ...document, auth: { ...document.auth, ...token } } : document;
}

export function applyToken(state: WorkbenchState, owner: AuthOwner, token: TokenFields): WorkbenchState {
  switch (owner.kind) {
    case "collection":
      return {
        ...state,
        collections: state.collections.map((c) => (c.id === owner.id ? withToken(c, token) : c)),
      };
    case "folder":
      return { ...state, folders: state.folders.map((f) => (f.id === owner.id ? withToken(f, token) : f)) };
    case "tab": {
      const tab = state.tabs.find((candidate) => candidate.id === owner.tabId);
      if (!tab) return state;
      return {
        ...state,
        tabs: state.tabs.map((t) => (t === tab ? { ...t, draft: withToken(t.draft, token) } : t)),
        requests: state.requests.map((r) => (r.id === tab.requestId ? withToken(r, token) : r)),
      };
    }
  }
}
