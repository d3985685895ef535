// Where a JSON or XML text can be folded: for each line that opens an object,
// array or element closed two or more lines further down, the line that closes
// it. Folding a line hides the lines between the two, so the closing bracket or
// tag stays in view. Worked out in the format worker, with the pretty text.
import type { BodyLanguage } from "./colour";

/** Per line, the line that closes the block it opens; 0 where it opens none. */
export type FoldEnds = Uint32Array;

const NEWLINE = 0x0a;

function jsonFolds(text: string, ends: FoldEnds) {
  const open: number[] = [];
  let line = 0;
  let inString = false;
  let escaped = false;
  for (let at = 0; at < text.length; at += 1) {
    const code = text.charCodeAt(at);
    if (inString) {
      if (escaped) escaped = false;
      else if (code === 0x5c) escaped = true;
      else if (code === 0x22) inString = false;
      continue;
    }
    if (code === NEWLINE) line += 1;
    else if (code === 0x22) inString = true;
    else if (code === 0x7b || code === 0x5b) open.push(line);
    else if (code === 0x7d || code === 0x5d) close(ends, open.pop(), line);
  }
}

function close(ends: FoldEnds, opened: number | undefined, line: number) {
  if (opened !== undefined && line - opened >= 2 && line > (ends[opened] ?? 0)) ends[opened] = line;
}

function xmlFolds(text: string, ends: FoldEnds) {
  const open: number[] = [];
  let line = 0;
  let at = 0;
  // Line feeds are counted as the scan passes them, wherever it jumps.
  const moveTo = (to: number) => {
    for (let next = text.indexOf("\n", at); next !== -1 && next < to; next = text.indexOf("\n", next + 1)) line += 1;
    at = to;
  };
  for (;;) {
    const lt = text.indexOf("<", at);
    if (lt < 0) return;
    moveTo(lt);
    if (text.startsWith("<!--", lt)) {
      const end = text.indexOf("-->", lt + 4);
      moveTo(end < 0 ? text.length : end + 3);
      continue;
    }
    if (text.startsWith("<![CDATA[", lt)) {
      const end = text.indexOf("]]>", lt + 9);
      moveTo(end < 0 ? text.length : end + 3);
      continue;
    }
    const startLine = line;
    const closing = text.charCodeAt(lt + 1) === 0x2f;
    const declaration = text.charCodeAt(lt + 1) === 0x3f || text.charCodeAt(lt + 1) === 0x21;
    // The tag's end, past any quoted attribute value that holds a ">".
    let end = lt + 1;
    let quote = 0;
    while (end < text.length) {
      const code = text.charCodeAt(end);
      if (quote !== 0) {
        if (code === quote) quote = 0;
      } else if (code === 0x22 || code === 0x27) quote = code;
      else if (code === 0x3e) break;
      end += 1;
    }
    const selfClosing = text.charCodeAt(end - 1) === 0x2f;
    moveTo(Math.min(text.length, end + 1));
    if (declaration || selfClosing) continue;
    if (closing) close(ends, open.pop(), startLine);
    else open.push(startLine);
  }
}

export function foldEnds(text: string, lineCount: number, language: BodyLanguage | null): FoldEnds | null {
  if (language !== "json" && language !== "xml") return null;
  const ends = new Uint32Array(lineCount);
  if (language === "json") jsonFolds(text, ends);
  else xmlFolds(text, ends);
  return ends;
}
