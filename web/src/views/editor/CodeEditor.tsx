// The body text editor, loaded on first use: CodeMirror with JSON support for json bodies.
import { json } from "@codemirror/lang-json";
import { EditorState, type Extension } from "@codemirror/state";
import { EditorView, lineNumbers, placeholder as placeholderText } from "@codemirror/view";
import { minimalSetup } from "codemirror";
import { useEffect, useRef } from "react";
import { useTemplateVariables } from "./TemplateField";
import { variableMarks, variablesChanged } from "./variableMarks";

export interface CodeEditorProps {
  value: string;
  language: "json" | "plain";
  label: string;
  onChange: (text: string) => void;
}

const theme = EditorView.theme({
  "&": { fontSize: "12.5px", minHeight: "16rem", backgroundColor: "transparent" },
  ".cm-content": { fontFamily: "var(--font-mono, ui-monospace, monospace)", minHeight: "16rem" },
  ".cm-gutters": { backgroundColor: "transparent", border: "none", color: "rgb(148 163 184)" },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { fontFamily: "inherit" },
});

export default function CodeEditor({ value, language, label, onChange }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const latestChange = useRef(onChange);
  latestChange.current = onChange;
  // The text this editor last reported, so that its own echo is not written back.
  const reported = useRef(value);
  const variables = useTemplateVariables();
  const latestVariables = useRef(variables);
  latestVariables.current = variables;

  // The editor is built once per language; later texts arrive through the effect below.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the text is synced separately
  useEffect(() => {
    if (!host.current) return;
    const extensions: Extension[] = [
      minimalSetup,
      lineNumbers(),
      EditorView.lineWrapping,
      EditorView.contentAttributes.of({ "aria-label": label, spellcheck: "false", "aria-multiline": "true" }),
      placeholderText(language === "json" ? '{ "key": "value" }' : ""),
      theme,
      variableMarks(() => latestVariables.current),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        reported.current = update.state.doc.toString();
        latestChange.current(reported.current);
      }),
    ];
    if (language === "json") extensions.push(json());
    const editor = new EditorView({ parent: host.current, state: EditorState.create({ doc: value, extensions }) });
    view.current = editor;
    return () => {
      editor.destroy();
      view.current = null;
    };
  }, [language, label]);

  useEffect(() => {
    if (variables) view.current?.dispatch({ effects: variablesChanged.of(null) });
  }, [variables]);

  // A change from outside (a cURL import, an undo) replaces the text.
  useEffect(() => {
    const editor = view.current;
    if (!editor || value === reported.current) return;
    reported.current = value;
    const current = editor.state.doc.toString();
    if (current !== value) editor.dispatch({ changes: { from: 0, to: current.length, insert: value } });
  }, [value]);

  return (
    <div
      ref={host}
      data-slot="code-editor"
      data-testid="body-editor"
      className="min-h-64 rounded-md border border-slate-300 dark:border-slate-700"
    />
  );
}
