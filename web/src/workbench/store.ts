// The state container: the reducer applied in dispatch order, each action to
// the result of the one before, with listeners told of every change.
import type { Action } from "./actions";
import { workbenchReducer } from "./reducer";
import type { WorkbenchState } from "./state";

export type StateListener = (next: WorkbenchState, previous: WorkbenchState) => void;

export interface WorkbenchStore {
  getState(): WorkbenchState;
  dispatch(action: Action): void;
  subscribe(listener: StateListener): () => void;
}

export function createWorkbenchStore(initial: WorkbenchState): WorkbenchStore {
  let state = initial;
  const listeners = new Set<StateListener>();
  return {
    getState: () => state,
    dispatch(action) {
      const previous = state;
      state = workbenchReducer(previous, action);
      if (state === previous) return;
      for (const listener of [...listeners]) listener(state, previous);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
