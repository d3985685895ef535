// What the operations need from outside: the store, the clock, the random
// source, tab numbering, the notice area and the interchange readers.
import type { UuidSource } from "./ids";
import type { InterchangeReaders } from "./interchangeSeams";
import type { Notify } from "./notices";
import type { Collection, Environment } from "./documents";
import type { WorkbenchState } from "./state";
import type { WorkbenchStore } from "./store";

export interface OperationDeps {
  store: WorkbenchStore;
  now: () => number;
  uuid: UuidSource;
  nextTabId: () => string;
  notify: Notify;
  readers: InterchangeReaders;
}

export function firstCollectionOf(state: WorkbenchState): Collection | undefined {
  return state.collections.find((c) => c.workspaceId === state.workspaceId) ?? state.collections[0];
}

export function collectionById(state: WorkbenchState, id: string): Collection | undefined {
  return state.collections.find((collection) => collection.id === id);
}

export function environmentById(state: WorkbenchState, id: string): Environment | undefined {
  return state.environments.find((environment) => environment.id === id);
}
