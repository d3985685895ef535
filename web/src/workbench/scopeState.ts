// The scopes that scripts and the globals editor change, as the reducer
// applies them.
import type { Action } from "./actions";
import type { Variable } from "../model/documents";
import { applyVariableChanges } from "./scopeChanges";
import { globalsId, type WorkbenchState } from "./state";

/** The workspace's globals with these variables; the document is made on the first change. */
export function withGlobals(state: WorkbenchState, workspaceId: string, variables: Variable[]): WorkbenchState {
  const at = state.globals.findIndex((globals) => globals.workspaceId === workspaceId);
  const present = state.globals[at];
  if (present?.variables === variables) return state;
  const document = { id: present?.id ?? globalsId(workspaceId), workspaceId, variables };
  const globals = [...state.globals];
  if (at < 0) globals.push(document);
  else globals[at] = document;
  return { ...state, globals };
}

export function applyScopeChanges(
  state: WorkbenchState,
  { scope, ownerId, changes }: Extract<Action, { type: "scope-changes" }>,
): WorkbenchState {
  if (scope === "globals") {
    const present = state.globals.find((globals) => globals.workspaceId === ownerId);
    return withGlobals(state, ownerId, applyVariableChanges(present?.variables ?? [], changes));
  }
  if (scope === "environment") {
    const environments = state.environments.map((environment) => {
      if (environment.id !== ownerId) return environment;
      const variables = applyVariableChanges(environment.variables, changes);
      return variables === environment.variables ? environment : { ...environment, variables, seeded: false };
    });
    return environments.every((environment, index) => environment === state.environments[index])
      ? state
      : { ...state, environments };
  }
  const collections = state.collections.map((collection) => {
    if (collection.id !== ownerId) return collection;
    const variables = applyVariableChanges(collection.variables, changes);
    return variables === collection.variables ? collection : { ...collection, variables, seeded: false };
  });
  return collections.every((collection, index) => collection === state.collections[index])
    ? state
    : { ...state, collections };
}
