// "Fetch schema" of the active tab's GraphQL body: one fetch per tab at a
// time, and the schema written into the tab's draft when it arrives.
import { graphqlPartsOf } from "../model/graphql";
import type { IntrospectionAnswer, SchemaOutcome } from "./graphqlSchema";
import type { SendCall } from "./sendDraft";
import { activeTabOf, globalsOf, selectedEnvironment } from "./state";
import type { WorkbenchStore } from "./store";

/** One worker per answer, ended with it; where none can start, the page reads the answer itself. */
async function readInWorker(answer: IntrospectionAnswer): Promise<SchemaOutcome> {
  const { schemaFromResponse } = await import("./graphqlSchema");
  if (typeof Worker === "undefined") return schemaFromResponse(answer);
  return new Promise((resolve) => {
    const worker = new Worker(new URL("./schema.worker.ts", import.meta.url), { type: "module", name: "schema" });
    const done = (outcome: SchemaOutcome) => {
      worker.terminate();
      resolve(outcome);
    };
    worker.onmessage = (event: MessageEvent<SchemaOutcome>) => done(event.data);
    worker.onerror = () => done(schemaFromResponse(answer));
    worker.postMessage(answer);
  });
}

export function createSchemaOperations(store: WorkbenchStore, send: SendCall) {
  const running = new Map<string, AbortController>();

  async function fetchGraphqlSchema(): Promise<SchemaOutcome> {
    const state = store.getState();
    const tab = activeTabOf(state);
    if (tab?.draft.body.mode !== "graphql") return { kind: "cancelled" };
    running.get(tab.id)?.abort();
    const controller = new AbortController();
    running.set(tab.id, controller);
    const collection = state.collections.find((c) => c.id === tab.draft.collectionId) ?? null;
    try {
      // The graphql library is loaded with the first fetch, not with the window.
      const { fetchSchema } = await import("./graphqlSchema");
      const sources = [selectedEnvironment(state), collection, globalsOf(state)];
      const outcome = await fetchSchema(tab.draft, sources, controller.signal, send, readInWorker);
      if (outcome.kind !== "schema" || controller.signal.aborted) return outcome;
      // The user may have typed on meanwhile: only the schema of the latest draft changes.
      const latest = store.getState().tabs.find((candidate) => candidate.id === tab.id);
      if (latest?.draft.body.mode !== "graphql") return { kind: "cancelled" };
      const body = latest.draft.body;
      const graphql = { ...graphqlPartsOf(body), schema: outcome.sdl };
      store.dispatch({ type: "patch-draft", tabId: tab.id, patch: { body: { ...body, graphql } } });
      return outcome;
    } finally {
      if (running.get(tab.id) === controller) running.delete(tab.id);
    }
  }

  return { fetchGraphqlSchema };
}
