// Entering the local workspace: seeding the samples on a first start, or
// restoring the tabs and environment of the last run.
import type { Action } from "./actions";
import { draftFromRequest } from "./drafts";
import type { LoadedSnapshot } from "./persistence";
import { sampleWorkspace } from "./sample";
import { LOCAL_WORKSPACE, makeTab } from "./state";

export interface SessionDeps {
  dispatch: (action: Action) => void;
  nextTabId: () => string;
}

/** Nothing of the user's: the samples may go in without taking the place of anything. */
function isEmpty(loaded: LoadedSnapshot): boolean {
  return (
    loaded.collections.length === 0 &&
    loaded.folders.length === 0 &&
    loaded.requests.length === 0 &&
    loaded.environments.length === 0 &&
    loaded.history.length === 0 &&
    loaded.globals.length === 0 &&
    loaded.previousTabs.length === 0
  );
}

export function enterGuest(loaded: LoadedSnapshot, { dispatch, nextTabId }: SessionDeps): void {
  const seededBefore = loaded.samplesSeeded;
  // The samples replace the catalog, so they go only into an empty workspace:
  // a store that lost its meta record still holds the user's work.
  const seedingNeeded = !seededBefore && isEmpty(loaded);
  dispatch({ type: "guest-enter", samplesSeeded: seededBefore || seedingNeeded });
  dispatch({ type: "transport", settings: loaded.transport });
  dispatch({ type: "runs-loaded", runs: loaded.runs });
  if (seedingNeeded) {
    const sample = sampleWorkspace(LOCAL_WORKSPACE.id);
    dispatch({
      type: "hydrate",
      catalog: {
        collections: [sample.collection],
        folders: [],
        requests: sample.requests,
        environments: [sample.environment],
        history: [],
        globals: [],
      },
    });
    const [first] = sample.requests;
    if (first) {
      dispatch({
        type: "open-tab",
        tab: makeTab(nextTabId(), draftFromRequest(first), { requestId: first.id, name: first.name }),
      });
    }
    return;
  }
  dispatch({
    type: "hydrate",
    catalog: {
      collections: loaded.collections,
      folders: loaded.folders,
      requests: loaded.requests,
      environments: loaded.environments,
      history: loaded.history,
      globals: loaded.globals,
    },
  });
  const tabs = loaded.previousTabs.map((stored) =>
    makeTab(nextTabId(), stored.draft, {
      ...(stored.requestId === undefined ? {} : { requestId: stored.requestId }),
      name: stored.name,
      dirty: stored.dirty === true,
    }),
  );
  const at = loaded.previousTabs.findIndex((stored) => stored.id === loaded.previousActiveTabId);
  const active = tabs[at] ?? tabs[0];
  dispatch({
    type: "restore-tabs",
    tabs,
    activeTabId: active?.id ?? null,
    environmentId: loaded.previousEnvironmentId,
  });
}
