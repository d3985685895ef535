// The body text editor, loaded on first use: CodeMirror with JSON support for json bodies.
import { json } from "@codemirror/lang-json";
import { Compartment, type Extension, Prec } from "@codemirror/state";
import { EditorView, placeholder as placeholderText } from "@codemirror/view";
import { useEffect, useRef } from "react";
import { useTemplateVariables } from "./TemplateField";
import { useCodeMirror } from "./useCodeMirror";
import { variableMarks, variablesChanged } from "./variableMarks";

export interface CodeEditorProps {
  value: string;
  language: "json" | "plain";
  label: string;
  onChange: (text: string) => void;
  /** A language of the caller's (GraphQL), swapped in place when it changes, as a new schema does. */
  extension?: Extension;
  placeholder?: string;
  /** Smaller editors (the GraphQL variables) give their own height. */
  minHeight?: string;
  testId?: string;
}

const DEFAULT_HEIGHT = "16rem";

function heightOf(minHeight: string): Extension {
  if (minHeight === DEFAULT_HEIGHT) return [];
  return Prec.highest(EditorView.theme({ "&": { minHeight }, ".cm-content": { minHeight } }));
}

export default function CodeEditor({
  value,
  language,
  label,
  onChange,
  extension,
  placeholder,
  minHeight = DEFAULT_HEIGHT,
  testId = "body-editor",
}: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const variables = useTemplateVariables();
  const latestVariables = useRef(variables);
  latestVariables.current = variables;
  const extra = useRef(new Compartment());
  const view = useCodeMirror(
    host,
    value,
    onChange,
    label,
    () => [
      variableMarks(() => latestVariables.current),
      placeholderText(placeholder ?? (language === "json" ? '{ "key": "value" }' : "")),
      ...(language === "json" ? [json()] : []),
      heightOf(minHeight),
      extra.current.of(extension ?? []),
    ],
    language,
  );
  // New variables redraw the marks.
  useEffect(() => {
    if (variables) view.current?.dispatch({ effects: variablesChanged.of(null) });
  }, [variables, view]);

  useEffect(() => {
    view.current?.dispatch({ effects: extra.current.reconfigure(extension ?? []) });
  }, [view, extension]);

  return (
    <div
      ref={host}
      data-slot="code-editor"
      data-testid={testId}
      style={{ minHeight }}
      className="rounded-md border border-slate-300 dark:border-slate-700"
    />
  );
}
