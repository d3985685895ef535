// Entering the local workspace: seeding the samples on a first start, or
// restoring the tabs and environment of the last run.
import type { Action } from "./actions";
import { draftFromRequest } from "./drafts";
import type { LoadedSnapshot } from "./persistence";
import { sampleWorkspace } from "./sample";
import { LOCAL_WORKSPACE, makeTab, type WorkbenchState } from "./state";

export interface SessionDeps {
  dispatch: (action: Action) => void;
  nextTabId: () => string;
}

/**
 * Nothing of the user's: the samples may go in without taking the place of
 * anything. A history still to be read does not count: the samples never
 * replace it, it is merged in when it arrives.
 */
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

/**
 * Whether the state as entered is what the store already holds, so that
 * saving it would write nothing: no samples went in, every stored tab came
 * back under its own id, and the active tab, the environment and the
 * transport settings are the stored ones.
 */
export function enteredAsStored(loaded: LoadedSnapshot, state: WorkbenchState): boolean {
  return (
    state.samplesSeeded === loaded.samplesSeeded &&
    loaded.transportStored &&
    state.tabs.length === loaded.storedTabCount &&
    state.tabs.every((tab, at) => tab.id === loaded.previousTabs[at]?.id) &&
    state.activeTabId === loaded.previousActiveTabId &&
    state.environmentId === loaded.previousEnvironmentId
  );
}

export function enterGuest(loaded: LoadedSnapshot, { dispatch, nextTabId }: SessionDeps): void {
  const seededBefore = loaded.samplesSeeded;
  // The samples replace the catalog, so they go only into an empty workspace:
  // a store that lost its meta record still holds the user's work.
  const seedingNeeded = !seededBefore && isEmpty(loaded);
  dispatch({ type: "guest-enter", samplesSeeded: seededBefore || seedingNeeded });
  dispatch({ type: "transport", settings: loaded.transport });
  const { historyPending } = loaded;
  if (seedingNeeded) {
    const sample = sampleWorkspace(LOCAL_WORKSPACE.id);
    dispatch({
      type: "hydrate",
      historyPending,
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
    historyPending,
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
