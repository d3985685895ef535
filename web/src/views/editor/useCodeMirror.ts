// One CodeMirror editor bound to a text the store holds: built once per set of
// extensions, reporting each edit, and taking a text changed from outside
// (an import, an undo) without echoing its own edits back.
import { EditorState, type Extension } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { minimalSetup } from "codemirror";
import { type RefObject, useEffect, useRef } from "react";

const editorTheme = EditorView.theme({
  "&": { fontSize: "12.5px", minHeight: "16rem", backgroundColor: "transparent" },
  ".cm-content": { fontFamily: "var(--font-mono, ui-monospace, monospace)", minHeight: "16rem" },
  ".cm-gutters": { backgroundColor: "transparent", border: "none", color: "rgb(148 163 184)" },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { fontFamily: "inherit" },
});

export function useCodeMirror(
  host: RefObject<HTMLDivElement | null>,
  value: string,
  onChange: (text: string) => void,
  label: string,
  /** Made once per `key`: a new key builds a new editor. */
  extensions: () => Extension[],
  key: string,
): RefObject<EditorView | null> {
  const view = useRef<EditorView | null>(null);
  const latestChange = useRef(onChange);
  latestChange.current = onChange;
  const reported = useRef(value);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the text is synced below; the key stands for the extensions
  useEffect(() => {
    if (!host.current) return;
    const editor = new EditorView({
      parent: host.current,
      state: EditorState.create({
        doc: value,
        extensions: [
          minimalSetup,
          lineNumbers(),
          EditorView.lineWrapping,
          EditorView.contentAttributes.of({ "aria-label": label, spellcheck: "false", "aria-multiline": "true" }),
          editorTheme,
          EditorView.updateListener.of((update) => {
            if (!update.docChanged) return;
            reported.current = update.state.doc.toString();
            latestChange.current(reported.current);
          }),
          ...extensions(),
        ],
      }),
    });
    view.current = editor;
    return () => {
      editor.destroy();
      view.current = null;
    };
  }, [key, label]);

  useEffect(() => {
    const editor = view.current;
    if (!editor || value === reported.current) return;
    reported.current = value;
    const current = editor.state.doc.toString();
    if (current !== value) editor.dispatch({ changes: { from: 0, to: current.length, insert: value } });
  }, [value]);

  return view;
}
