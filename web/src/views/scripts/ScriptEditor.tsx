// The script editor, loaded on first use: CodeMirror with JavaScript,
// completion of the script API after "pm." and its relatives, and the
// syntax error marked where the runtime would report it.
import type { CompletionContext, CompletionResult } from "@codemirror/autocomplete";
import { javascriptLanguage, javascript } from "@codemirror/lang-javascript";
import { type Diagnostic, linter, lintGutter } from "@codemirror/lint";
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useRef } from "react";
import { useCodeMirror } from "../editor/useCodeMirror";
import { type ApiMember, memberPathBefore, membersAt } from "./pmApi";
import { syntaxProblem } from "./syntaxCheck";

export interface ScriptEditorProps {
  value: string;
  label: string;
  onChange: (text: string) => void;
  /** A place to show: the editor moves there whenever `serial` changes. */
  place?: { line: number; column: number; serial: number } | null;
}

const TYPES: Record<ApiMember["kind"], string> = { function: "function", property: "property", namespace: "namespace" };

export function scriptCompletions(context: CompletionContext): CompletionResult | null {
  const line = context.state.doc.lineAt(context.pos);
  const { path, prefix } = memberPathBefore(line.text.slice(0, context.pos - line.from));
  // A bare word is completed only once typed, or when asked for.
  if (path.length === 0 && prefix === "" && !context.explicit) return null;
  const members = membersAt(path);
  if (members.length === 0) return null;
  return {
    from: context.pos - prefix.length,
    options: members.map((member) => ({
      label: member.name,
      type: TYPES[member.kind],
      ...(member.signature ? { detail: member.signature } : {}),
      info: member.doc,
    })),
    validFor: /^[\w$]*$/,
  };
}

function syntaxMarks(view: EditorView): Diagnostic[] {
  const problem = syntaxProblem(view.state.doc.toString());
  if (!problem) return [];
  const to = Math.min(problem.from + 1, view.state.doc.length);
  return [
    {
      from: problem.from,
      to: Math.max(to, problem.from),
      severity: "error",
      message: `${problem.message} (line ${problem.line}, column ${problem.column})`,
    },
  ];
}

export default function ScriptEditor({ value, label, onChange, place }: ScriptEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useCodeMirror(
    host,
    value,
    onChange,
    label,
    () => [
      javascript(),
      javascriptLanguage.data.of({ autocomplete: scriptCompletions }),
      linter(syntaxMarks, { delay: 300 }),
      lintGutter(),
    ],
    "script",
  );

  const serial = place?.serial;
  // biome-ignore lint/correctness/useExhaustiveDependencies: a place is taken once, when its serial is new
  useEffect(() => {
    const editor = view.current;
    if (!editor || !place || place.line < 1) return;
    const { doc } = editor.state;
    const line = doc.line(Math.min(Math.max(place.line, 1), doc.lines));
    const at = Math.min(line.from + Math.max(place.column - 1, 0), line.to);
    editor.dispatch({ selection: EditorSelection.cursor(at), effects: EditorView.scrollIntoView(at, { y: "center" }) });
    editor.focus();
  }, [serial]);

  return (
    <div
      ref={host}
      data-slot="script-editor"
      data-testid="script-editor"
      className="min-h-64 rounded-md border border-slate-300 dark:border-slate-700"
    />
  );
}
