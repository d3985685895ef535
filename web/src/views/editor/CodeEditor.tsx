// The body text editor, loaded on first use: CodeMirror with JSON support for json bodies.
import { json } from "@codemirror/lang-json";
import { placeholder as placeholderText } from "@codemirror/view";
import { useEffect, useRef } from "react";
import { useTemplateVariables } from "./TemplateField";
import { useCodeMirror } from "./useCodeMirror";
import { variableMarks, variablesChanged } from "./variableMarks";

export interface CodeEditorProps {
  value: string;
  language: "json" | "plain";
  label: string;
  onChange: (text: string) => void;
}

export default function CodeEditor({ value, language, label, onChange }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const variables = useTemplateVariables();
  const latestVariables = useRef(variables);
  latestVariables.current = variables;
  const view = useCodeMirror(
    host,
    value,
    onChange,
    label,
    () => [
      variableMarks(() => latestVariables.current),
      ...(language === "json" ? [placeholderText('{ "key": "value" }'), json()] : []),
    ],
    language,
  );
  // New variables redraw the marks.
  useEffect(() => {
    if (variables) view.current?.dispatch({ effects: variablesChanged.of(null) });
  }, [variables, view]);
  return (
    <div
      ref={host}
      data-slot="code-editor"
      data-testid="body-editor"
      className="min-h-64 rounded-md border border-slate-300 dark:border-slate-700"
    />
  );
}
