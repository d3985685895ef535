// The body text editor, loaded on first use: CodeMirror with JSON support for json bodies.
import { json } from "@codemirror/lang-json";
import { placeholder as placeholderText } from "@codemirror/view";
import { useRef } from "react";
import { useCodeMirror } from "./useCodeMirror";

export interface CodeEditorProps {
  value: string;
  language: "json" | "plain";
  label: string;
  onChange: (text: string) => void;
}

export default function CodeEditor({ value, language, label, onChange }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  useCodeMirror(
    host,
    value,
    onChange,
    label,
    () => (language === "json" ? [placeholderText('{ "key": "value" }'), json()] : []),
    language,
  );
  return (
    <div
      ref={host}
      data-slot="code-editor"
      data-testid="body-editor"
      className="min-h-64 rounded-md border border-slate-300 dark:border-slate-700"
    />
  );
}
