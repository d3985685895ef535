// The Body tab: the body type, then rows for form-like bodies or a text editor for json and raw.
import { lazy, Suspense } from "react";
import { formRows, isFormLike, withBodyMode, withFormRows } from "../../model/body";
import type { BodyMode, RequestBody } from "../../model/documents";
import type { SchemaOutcome } from "../../workbench/graphqlSchema";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";
import type { KeyValueRow } from "../../model/documents";
import { FileField } from "./FileField";
import { FormValue } from "./FormValue";
import { RowTable } from "./RowTable";

const CodeEditor = lazy(() => import("./CodeEditor"));
const GraphqlBodyEditor = lazy(() => import("./graphql/GraphqlBodyEditor"));

export const BODY_MODES: readonly BodyMode[] = ["none", "json", "form", "urlencoded", "raw", "file", "graphql"];

/** Modes are shown by their names, but for GraphQL's own spelling. */
const MODE_LABELS: Partial<Record<BodyMode, string>> = { graphql: "GraphQL" };

const formValue = (row: KeyValueRow, onEdit: (change: Partial<KeyValueRow>) => void) => (
  <FormValue row={row} onEdit={onEdit} />
);

export interface BodyEditorProps {
  body: RequestBody;
  onChange: (body: RequestBody) => void;
  /** The request's method: a GraphQL body goes out as query parameters of a GET. */
  method?: string;
  onFetchSchema?: () => Promise<SchemaOutcome>;
}

/** Same height as the editor, so the tab does not jump when the editor arrives. */
function EditorPlaceholder() {
  return (
    <div
      data-testid="body-editor-loading"
      className="min-h-64 rounded-md border border-slate-300 bg-slate-50 dark:border-slate-700 dark:bg-slate-900/40"
    />
  );
}

export function BodyEditor({ body, onChange, method = "POST", onFetchSchema }: BodyEditorProps) {
  const mode = body.mode;
  return (
    <div data-slot="body-editor" className="flex flex-col gap-3">
      <Select value={mode} onValueChange={(next) => onChange(withBodyMode(body, next as BodyMode))}>
        <SelectTrigger aria-label="Body type" className="w-40">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {BODY_MODES.map((item) => (
            <SelectItem key={item} value={item}>
              {MODE_LABELS[item] ?? item}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      {isFormLike(mode) && (
        <RowTable
          label="Form fields"
          rows={formRows(body)}
          onChange={(rows) => onChange(withFormRows(mode, rows))}
          {...(mode === "form" ? { renderValue: formValue } : {})}
        />
      )}
      {mode === "file" && (
        <FileField label="Body file" path={body.src ?? ""} onChange={(src) => onChange({ mode, content: "", src })} />
      )}
      {(mode === "json" || mode === "raw") && (
        <Suspense fallback={<EditorPlaceholder />}>
          <CodeEditor
            key={mode}
            language={mode === "json" ? "json" : "plain"}
            label="Body"
            value={body.content}
            onChange={(content) => onChange({ mode, content })}
          />
        </Suspense>
      )}
      {mode === "graphql" && (
        <Suspense fallback={<EditorPlaceholder />}>
          <GraphqlBodyEditor body={body} method={method} onChange={onChange} onFetchSchema={onFetchSchema} />
        </Suspense>
      )}
    </div>
  );
}
