// `{{references}}` in the body editor: drawn like the chips of the one-line
// fields (wavy underline when missing), with the same tooltip on hovering.
import { type Extension, RangeSetBuilder, StateEffect } from "@codemirror/state";
import {
  Decoration,
  type DecorationSet,
  EditorView,
  hoverTooltip,
  ViewPlugin,
  type ViewUpdate,
} from "@codemirror/view";
import { lookupVariable, splitTemplate } from "../../workbench/variables";
import type { TemplateVariables } from "./TemplateField";

/** Dispatched when the variables change, so that the marks are drawn again. */
export const variablesChanged = StateEffect.define<null>();

const found = Decoration.mark({ class: "cm-variable" });
const missing = Decoration.mark({ class: "cm-variable cm-variable-missing" });

function marksOf(view: EditorView, variables: TemplateVariables): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges) {
    const text = view.state.doc.sliceString(from, to);
    for (const segment of splitTemplate(text, variables.environment, variables.collection, variables.globals)) {
      if (segment.type !== "var") continue;
      builder.add(from + segment.start, from + segment.end, segment.hit.kind === "missing" ? missing : found);
    }
  }
  return builder.finish();
}

const theme = EditorView.baseTheme({
  ".cm-variable": { backgroundColor: "rgb(59 130 246 / 0.15)", color: "rgb(29 78 216)", borderRadius: "2px" },
  "&dark .cm-variable": { backgroundColor: "rgb(96 165 250 / 0.2)", color: "rgb(147 197 253)" },
  ".cm-variable-missing": {
    textDecoration: "underline wavy rgb(245 158 11)",
    textUnderlineOffset: "4px",
  },
});

export function variableMarks(current: () => TemplateVariables): Extension {
  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = marksOf(view, current());
      }
      update(update: ViewUpdate) {
        const refreshed = update.transactions.some((tr) => tr.effects.some((effect) => effect.is(variablesChanged)));
        if (update.docChanged || update.viewportChanged || refreshed)
          this.decorations = marksOf(update.view, current());
      }
    },
    { decorations: (value) => value.decorations },
  );
  const tooltip = hoverTooltip((view, position) => {
    const line = view.state.doc.lineAt(position);
    const { environment, collection, globals } = current();
    const column = position - line.from;
    const segment = splitTemplate(line.text, environment, collection, globals).find(
      (part) => part.type === "var" && part.start <= column && column <= part.end,
    );
    if (segment?.type !== "var") return null;
    const hit = lookupVariable(segment.key, environment, collection, globals);
    const text = hit.kind === "secret" ? "secret" : hit.kind === "value" ? hit.value : "Unknown variable";
    return {
      pos: line.from + segment.start,
      end: line.from + segment.end,
      above: false,
      create: () => {
        const dom = document.createElement("div");
        dom.setAttribute("role", "tooltip");
        dom.className = `max-w-80 truncate rounded bg-slate-900 px-2 py-1 font-mono text-xs shadow dark:bg-slate-100 ${
          hit.kind === "missing" ? "text-amber-300 dark:text-amber-700" : "text-white dark:text-slate-900"
        }`;
        dom.textContent = text;
        return { dom };
      },
    };
  });
  return [plugin, tooltip, theme];
}
