// Fetching a GraphQL schema through the engine: the standard introspection
// query goes out with the request's own URL, method, auth and headers, and a
// schema read from the answer is kept with the request as SDL.
import {
  buildClientSchema,
  getIntrospectionQuery,
  type IntrospectionQuery,
  printSchema,
  stripIgnoredCharacters,
} from "graphql";
import type { RequestDraft } from "../model/documents";
import { prepareRequest } from "./prepare";
import { type SendCall, sendThrough } from "./sendDraft";
import type { TabResponse } from "./state";
import type { VariableSources } from "./variables";

/** Past this a schema would swell every save of the workspace. */
export const SCHEMA_LIMIT = 5 * 1024 * 1024;

export const SCHEMA_NOT_JSON = "The answer to the schema query is not JSON.";
export const SCHEMA_MISSING = "The answer to the schema query holds no schema.";
export const SCHEMA_TOO_LARGE = "The schema is larger than 5 MB.";

export type SchemaOutcome =
  { kind: "schema"; sdl: string } | { kind: "failed"; message: string } | { kind: "cancelled" };

const failed = (message: string): SchemaOutcome => ({ kind: "failed", message });

function sentence(text: string): string {
  const trimmed = text.trim();
  return /[.!?]$/.test(trimmed) ? trimmed : `${trimmed}.`;
}

function firstErrorMessage(errors: unknown): string | null {
  if (!Array.isArray(errors)) return null;
  const [first] = errors as unknown[];
  if (first === null || typeof first !== "object") return null;
  const message = (first as { message?: unknown }).message;
  return typeof message === "string" && message.trim() !== "" ? message : null;
}

/** The schema an introspection answer describes, or why there is none. */
export function schemaFromResponse(response: IntrospectionAnswer): SchemaOutcome {
  let answer: unknown;
  try {
    if (response.encoding !== "utf-8") throw new Error("binary");
    answer = JSON.parse(response.body);
  } catch {
    const status = response.status >= 200 && response.status < 300 ? "" : ` (status ${response.status})`;
    return failed(`${SCHEMA_NOT_JSON.slice(0, -1)}${status}.`);
  }
  const data = answer !== null && typeof answer === "object" ? (answer as { data?: unknown }).data : undefined;
  const schema = data !== null && typeof data === "object" ? (data as { __schema?: unknown }).__schema : undefined;
  if (schema === undefined || schema === null) {
    const refusal = firstErrorMessage(
      answer !== null && typeof answer === "object" ? (answer as { errors?: unknown }).errors : null,
    );
    return failed(refusal ? `The server refused the schema query: ${sentence(refusal)}` : SCHEMA_MISSING);
  }
  let sdl: string;
  try {
    sdl = printSchema(buildClientSchema(data as IntrospectionQuery));
  } catch (error) {
    return failed(`The schema could not be read: ${sentence(error instanceof Error ? error.message : String(error))}`);
  }
  return sdl.length > SCHEMA_LIMIT ? failed(SCHEMA_TOO_LARGE) : { kind: "schema", sdl };
}

/** The draft with its body replaced by the introspection query; everything else goes out as the request does. */
export function introspectionDraft(draft: RequestDraft): RequestDraft {
  return {
    ...draft,
    body: {
      mode: "graphql",
      // Without its layout the query is a third of the size, which a GET's URL needs.
      content: stripIgnoredCharacters(getIntrospectionQuery()),
      graphql: { variables: "", operationName: "IntrospectionQuery" },
    },
  };
}

export type IntrospectionAnswer = Pick<TabResponse, "status" | "body" | "encoding">;

/** Reads the answer into a schema: on the page by default, in a worker where the page has one. */
export type SchemaReader = (answer: IntrospectionAnswer) => SchemaOutcome | Promise<SchemaOutcome>;

/** The request's variables fill the query's URL, headers and auth as they fill a send. */
export async function fetchSchema(
  draft: RequestDraft,
  sources: VariableSources,
  signal: AbortSignal,
  send: SendCall,
  read: SchemaReader = schemaFromResponse,
): Promise<SchemaOutcome> {
  const prepared = prepareRequest(introspectionDraft(draft), sources);
  if (!prepared.ok) return failed(prepared.message);
  const answer = await sendThrough(send, prepared.value, signal);
  if (answer.kind === "cancelled") return answer;
  if (answer.kind === "failed") return failed(answer.error.message);
  const { status, body, encoding } = answer.response;
  return read({ status, body, encoding });
}
