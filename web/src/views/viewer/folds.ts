// Where a JSON or XML text can be folded: for each line that opens an object,
// array or element closed two or more lines further down, the line that closes
// it. Folding a line hides the lines between the two, so the closing bracket or
// tag stays in view. Worked out in the format worker, with the pretty text.
import type { BodyLanguage } from "./colour";

/** Per line, the line that closes the block it opens; 0 where it opens none. */
export type FoldEnds = Uint32Array;

// The pretty text has one value per line: a line that ends with an opening
// bracket opens a block, one that starts with a closing bracket ends one. (A
// string cannot end a line with a bracket: it ends with its quote.)
function jsonFolds(text: string, offsets: Uint32Array, ends: FoldEnds) {
  const open: number[] = [];
  const count = offsets.length;
  for (let line = 0; line < count; line += 1) {
    let first = offsets[line] ?? 0;
    let last = (line + 1 < count ? (offsets[line + 1] ?? 0) - 1 : text.length) - 1;
    while (first <= last && isBlank(text.charCodeAt(first))) first += 1;
    while (last >= first && isBlank(text.charCodeAt(last))) last -= 1;
    if (first > last) continue;
    const head = text.charCodeAt(first);
    if (head === 0x7d || head === 0x5d) close(ends, open.pop(), line);
    const tail = text.charCodeAt(last);
    if ((tail === 0x7b || tail === 0x5b) && !(first === last && (head === 0x7d || head === 0x5d))) open.push(line);
  }
}

function isBlank(code: number): boolean {
  return code === 0x20 || code === 0x09 || code === 0x0d;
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

export function foldEnds(text: string, offsets: Uint32Array, language: BodyLanguage | null): FoldEnds | null {
  if (language !== "json" && language !== "xml") return null;
  const ends = new Uint32Array(offsets.length);
  if (language === "json") jsonFolds(text, offsets, ends);
  else xmlFolds(text, ends);
  return ends;
}
