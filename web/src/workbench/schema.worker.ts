// Reads an introspection answer into SDL off the page's thread: a large API's
// answer is tens of megabytes of JSON, a second of work on the page.
import { type IntrospectionAnswer, schemaFromResponse } from "./graphqlSchema";

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<IntrospectionAnswer>) => {
  scope.postMessage(schemaFromResponse(event.data));
};
