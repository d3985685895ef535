// Pretty-printing JSON with an indentation of two spaces. The text is checked
// with the engine's parser, then re-indented token by token: strings and
// numbers keep their literal text, so a large integer or an escape reads
// exactly as the server sent it (a parse-and-write round trip would round
// 12345678901234567890 and rewrite escapes).

const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const COMMA = 0x2c;
const COLON = 0x3a;
const QUOTE = 0x22;
const BACKSLASH = 0x5c;

function isBlank(code: number): boolean {
  return code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09;
}

function isDelimiter(code: number): boolean {
  return isBlank(code) || code === COMMA || code === CLOSE_OBJECT || code === CLOSE_ARRAY || code === COLON;
}

/** The position just after the string that opens at `start`. */
function stringEnd(text: string, start: number): number {
  let at = start + 1;
  for (;;) {
    const quote = text.indexOf('"', at);
    if (quote < 0) return text.length;
    let backslashes = 0;
    for (let back = quote - 1; text.charCodeAt(back) === BACKSLASH; back -= 1) backslashes += 1;
    if (backslashes % 2 === 0) return quote + 1;
    at = quote + 1;
  }
}

function isValidJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/** The text pretty-printed, or unchanged when it is not JSON. */
export function prettyJson(text: string): string {
  if (!isValidJson(text)) return text;
  const indents: string[] = ["\n"];
  const newline = (depth: number): string => {
    while (indents.length <= depth) indents.push(`${indents[indents.length - 1]}  `);
    return indents[depth] ?? "\n";
  };
  const out: string[] = [];
  let depth = 0;
  let at = 0;
  const length = text.length;
  while (at < length) {
    const code = text.charCodeAt(at);
    if (isBlank(code)) {
      at += 1;
    } else if (code === QUOTE) {
      const end = stringEnd(text, at);
      out.push(text.slice(at, end));
      at = end;
    } else if (code === OPEN_OBJECT || code === OPEN_ARRAY) {
      const close = code === OPEN_OBJECT ? CLOSE_OBJECT : CLOSE_ARRAY;
      let next = at + 1;
      while (next < length && isBlank(text.charCodeAt(next))) next += 1;
      if (text.charCodeAt(next) === close) {
        out.push(code === OPEN_OBJECT ? "{}" : "[]");
        at = next + 1;
      } else {
        depth += 1;
        out.push(code === OPEN_OBJECT ? "{" : "[", newline(depth));
        at = next;
      }
    } else if (code === CLOSE_OBJECT || code === CLOSE_ARRAY) {
      depth -= 1;
      out.push(newline(depth), code === CLOSE_OBJECT ? "}" : "]");
      at += 1;
    } else if (code === COMMA) {
      out.push(",", newline(depth));
      at += 1;
    } else if (code === COLON) {
      out.push(": ");
      at += 1;
    } else {
      let end = at + 1;
      while (end < length && !isDelimiter(text.charCodeAt(end))) end += 1;
      out.push(text.slice(at, end));
      at = end;
    }
  }
  return out.join("");
}
