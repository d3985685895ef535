// A GraphQL body: the query (completed and checked against the schema kept
// with the request), the variables as JSON, the operation name, "Fetch
// schema" and the schema browser. Loaded with the graphql library on first use.
import { useMemo, useState } from "react";
import type { GraphqlParts, RequestBody } from "../../../model/documents";
import { graphqlPartsOf, sendsAsQuery, variablesProblem } from "../../../model/graphql";
import { Button } from "../../../ui/button";
import { Input } from "../../../ui/input";
import { Spinner } from "../../../ui/spinner";
import type { SchemaOutcome } from "../../../workbench/graphqlSchema";
import CodeEditor from "../CodeEditor";
import { keptSchema, queryLanguage } from "./queryLanguage";
import { SchemaBrowser } from "./SchemaBrowser";
import { namedTypeCount, schemaOutline } from "./schemaOutline";

export interface GraphqlBodyEditorProps {
  body: RequestBody;
  method: string;
  onChange: (body: RequestBody) => void;
  onFetchSchema?: () => Promise<SchemaOutcome>;
}

type FetchState = { kind: "idle" } | { kind: "fetching" } | { kind: "failed"; message: string };

const LABEL = "text-xs font-medium text-slate-500 dark:text-slate-400";

export default function GraphqlBodyEditor({ body, method, onChange, onFetchSchema }: GraphqlBodyEditorProps) {
  const parts = graphqlPartsOf(body);
  const kept = useMemo(() => keptSchema(parts.schema), [parts.schema]);
  const language = useMemo(() => queryLanguage(kept.schema), [kept.schema]);
  const [fetch, setFetch] = useState<FetchState>({ kind: "idle" });
  const [browsing, setBrowsing] = useState(false);
  const typeCount = useMemo(() => (kept.schema ? namedTypeCount(kept.schema) : 0), [kept.schema]);
  // The outline of a large schema takes a while: it is made only for the browser.
  const outline = useMemo(() => (browsing && kept.schema ? schemaOutline(kept.schema) : []), [browsing, kept.schema]);
  const setParts = (patch: Partial<GraphqlParts>) => onChange({ ...body, graphql: { ...parts, ...patch } });
  const variablesMessage = variablesProblem(parts.variables);
  const problem = fetch.kind === "failed" ? fetch.message : kept.problem;

  async function fetchSchema() {
    if (!onFetchSchema) return;
    setFetch({ kind: "fetching" });
    const outcome = await onFetchSchema();
    setFetch(outcome.kind === "failed" ? { kind: "failed", message: outcome.message } : { kind: "idle" });
  }

  return (
    <div data-slot="graphql-body" className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <Button onClick={fetchSchema} disabled={fetch.kind === "fetching" || !onFetchSchema}>
          {fetch.kind === "fetching" ? <Spinner /> : null}
          Fetch schema
        </Button>
        <Button variant="ghost" aria-pressed={browsing} disabled={!kept.schema} onClick={() => setBrowsing(!browsing)}>
          Schema
        </Button>
        {kept.schema && !problem ? (
          <span data-testid="graphql-schema-state" className="text-xs text-slate-500">
            {typeCount} types
          </span>
        ) : null}
        {problem ? (
          <span role="alert" className="text-xs text-red-700 dark:text-red-400">
            {problem}
          </span>
        ) : null}
      </div>
      {browsing && kept.schema ? <SchemaBrowser types={outline} /> : null}
      <CodeEditor
        language="plain"
        label="Query"
        testId="graphql-query"
        placeholder="query { … }"
        extension={language}
        value={body.content}
        onChange={(content) => onChange({ ...body, content })}
      />
      <div className="flex flex-col gap-1">
        <span className={LABEL}>Variables</span>
        <CodeEditor
          language="json"
          label="Variables"
          testId="graphql-variables"
          placeholder='{ "id": 1 }'
          minHeight="6rem"
          value={parts.variables}
          onChange={(variables) => setParts({ variables })}
        />
        {variablesMessage ? (
          <span role="alert" className="text-xs text-red-700 dark:text-red-400">
            {variablesMessage}
          </span>
        ) : null}
      </div>
      <div className="flex max-w-sm flex-col gap-1">
        <span className={LABEL}>Operation name</span>
        <Input
          aria-label="Operation name"
          className="font-mono"
          spellCheck={false}
          placeholder="Optional"
          value={parts.operationName}
          onChange={(event) => setParts({ operationName: event.target.value })}
        />
      </div>
      <p className="text-xs text-slate-500 dark:text-slate-400">
        {sendsAsQuery(method)
          ? "Sent as query parameters: query, variables and operationName."
          : "Sent as a JSON body with the type application/json."}
      </p>
    </div>
  );
}
