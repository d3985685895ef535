// Where a script failed: the line and column in the script's own text, for a
// thrown error (from the engine's stack) and for a syntax error (from a parser,
// since the engine reports only the line).
import { SCRIPT_PARSE_OPTIONS } from "./parseOptions";
import { failureText } from "./tests";
import type { ScriptFailure } from "../model/scriptJob";

interface Acorn {
  parse(source: string, options: typeof SCRIPT_PARSE_OPTIONS): unknown;
}

interface Place {
  line: number;
  column: number;
}

/** The innermost stack frame in the script named `uri`; `shift` is what the wrapper adds before its first line. */
export function placeInStack(error: unknown, uri: string, shift: number): Place | undefined {
  const stack = typeof error === "object" && error !== null ? (error as { stack?: unknown }).stack : undefined;
  if (typeof stack !== "string") return undefined;
  for (const frame of stack.split("\n")) {
    const at = frame.lastIndexOf(`${uri}:`);
    if (at < 0) continue;
    const match = /^:(\d+):(\d+)$/.exec(frame.slice(at + uri.length));
    if (!match) continue;
    const line = Number(match[1]);
    const column = Number(match[2]);
    return { line, column: line === 1 ? Math.max(1, column - shift) : column };
  }
  return undefined;
}

export function thrownFailure(error: unknown, uri: string, shift: number): ScriptFailure {
  const place = placeInStack(error, uri, shift) ?? { line: 0, column: 0 };
  return { message: failureText(error), ...place };
}

/** The engine's message, with the place a standard parser finds; the engine's line when the parser finds none. */
export function syntaxFailure(error: unknown, source: string, acorn: () => Acorn): ScriptFailure {
  const engineLine = typeof error === "object" && error !== null ? Number((error as { line?: unknown }).line) || 0 : 0;
  let place: Place = { line: engineLine, column: engineLine > 0 ? 1 : 0 };
  try {
    acorn().parse(source, SCRIPT_PARSE_OPTIONS);
  } catch (parseError) {
    const loc = (parseError as { loc?: { line?: unknown; column?: unknown } }).loc;
    if (loc && typeof loc.line === "number" && typeof loc.column === "number") {
      place = { line: loc.line, column: loc.column + 1 };
    }
  }
  return { message: failureText(error), ...place };
}
