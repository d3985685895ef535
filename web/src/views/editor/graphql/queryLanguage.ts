// The query editor's language: completion and checks against the schema when
// one is known (the CodeMirror GraphQL package), syntax marks when none is.
import { autocompletion } from "@codemirror/autocomplete";
import { type Diagnostic, linter } from "@codemirror/lint";
import type { Extension } from "@codemirror/state";
import { getSchema, graphql } from "cm6-graphql";
import { buildASTSchema, GraphQLError, type GraphQLSchema, parse } from "graphql";

/** Where the query first breaks the grammar, or null; a blank query is no error. */
export function syntaxProblem(query: string): { at: number; message: string } | null {
  if (query.trim() === "") return null;
  try {
    parse(query);
    return null;
  } catch (error) {
    if (!(error instanceof GraphQLError)) throw error;
    return { at: error.positions?.[0] ?? 0, message: error.message };
  }
}

const syntaxMarks = linter(
  (view): Diagnostic[] => {
    // With a schema the package reports syntax errors itself, among the rest.
    if (getSchema(view.state)) return [];
    const problem = syntaxProblem(view.state.doc.toString());
    if (!problem) return [];
    const length = view.state.doc.length;
    const from = Math.min(problem.at, Math.max(0, length - 1));
    return [{ from, to: Math.min(from + 1, length), severity: "error", message: problem.message }];
  },
  { delay: 300 },
);

export function queryLanguage(schema: GraphQLSchema | null): Extension {
  // The package offers completions as language data; the completion popup itself comes from here.
  return [graphql(schema ?? undefined), autocompletion(), syntaxMarks];
}

export type KeptSchema = { schema: GraphQLSchema | null; problem: string | null };

export const KEPT_SCHEMA_UNREADABLE = "The kept schema could not be read. Fetch it again.";

// The schemas built last, by their text: opening a tab again, or another tab
// of the same API, does not build the same large schema twice.
const built = new Map<string, KeptSchema>();
const BUILT_KEPT = 4;

/**
 * The schema kept with the request; a damaged one is reported, never thrown.
 * The text is our own printing of a schema that was validated when it was
 * fetched, so it is built without the checks and source positions that make
 * up most of the time a large schema takes.
 */
export function keptSchema(sdl: string | undefined): KeptSchema {
  if (sdl === undefined || sdl.trim() === "") return { schema: null, problem: null };
  const known = built.get(sdl);
  if (known) return known;
  let kept: KeptSchema;
  try {
    const document = parse(sdl, { noLocation: true });
    kept = { schema: buildASTSchema(document, { assumeValidSDL: true, assumeValid: true }), problem: null };
  } catch {
    kept = { schema: null, problem: KEPT_SCHEMA_UNREADABLE };
  }
  if (built.size >= BUILT_KEPT) built.delete(built.keys().next().value as string);
  built.set(sdl, kept);
  return kept;
}
