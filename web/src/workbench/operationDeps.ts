// What the operations need from outside: the store, the clock, the random
// source, tab numbering, the notice area and the interchange readers.
import type { UuidSource } from "../model/ids";
import type { InterchangeReaders } from "./interchangeSeams";
import type { Notify } from "./notices";
import type { Collection, Environment } from "../model/documents";
import { compareListed } from "./ordering";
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

/** The collection listed first: of the current workspace when it has one, else of any. */
export function firstCollectionOf(state: WorkbenchState): Collection | undefined {
  const listedFirst = (collections: readonly Collection[]) =>
    collections.reduce<Collection | undefined>(
      (first, c) => (!first || compareListed(c, first) < 0 ? c : first),
      undefined,
    );
  return (
    listedFirst(state.collections.filter((c) => c.workspaceId === state.workspaceId)) ?? listedFirst(state.collections)
  );
}

export function collectionById(state: WorkbenchState, id: string): Collection | undefined {
  return state.collections.find((collection) => collection.id === id);
}

export function environmentById(state: WorkbenchState, id: string): Environment | undefined {
  return state.environments.find((environment) => environment.id === id);
}
