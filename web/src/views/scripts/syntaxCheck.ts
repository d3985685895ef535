// The syntax error of a script, if it has one, where the editor marks it:
// read as the runtime reads it, so what is marked is what would fail.
import { parse } from "acorn";
import { SCRIPT_PARSE_OPTIONS } from "../../script/parseOptions";

export interface SyntaxProblem {
  /** Offset in the text, and the 1-based line and column shown with it. */
  from: number;
  line: number;
  column: number;
  message: string;
}

export function syntaxProblem(source: string): SyntaxProblem | null {
  try {
    parse(source, SCRIPT_PARSE_OPTIONS);
    return null;
  } catch (error) {
    const found = error as { pos?: unknown; loc?: { line?: unknown; column?: unknown }; message?: unknown };
    const from = typeof found.pos === "number" ? Math.min(found.pos, source.length) : 0;
    const line = typeof found.loc?.line === "number" ? found.loc.line : 1;
    const column = typeof found.loc?.column === "number" ? found.loc.column + 1 : 1;
    // acorn ends its message with the place in parentheses; the mark shows the place itself.
    const message = String(found.message ?? "Syntax error").replace(/\s*\(\d+:\d+\)$/, "");
    return { from, line, column, message };
  }
}
