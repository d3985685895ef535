// Splits a command line into words the way its shell would, without expanding
// anything: a POSIX shell (with bash's $'…' strings), or, when the command
// continues its lines the Windows way, cmd or PowerShell.
import { cmdWords, powerShellWords } from "./windowsWords";

const LINE_CONTINUATION = /\\\r?\n/g;
const CMD_MARK = /\^\r?\n|\^"/;
const POWERSHELL_CONTINUATION = /`\r?\n/;
const WORD_BREAK = new Set([" ", "\t", "\n", "\r"]);
/** The characters a backslash escapes inside double quotes; before any other it is literal. */
const DOUBLE_QUOTE_ESCAPES = new Set(['"', "\\", "$", "`", "\n"]);

/** The words of the command, or null when a quote is left open. */
export function commandWords(text: string): string[] | null {
  if (CMD_MARK.test(text)) return cmdWords(text);
  if (POWERSHELL_CONTINUATION.test(text)) return powerShellWords(text);
  return posixWords(text);
}

const SIMPLE_ESCAPES: Record<string, string> = {
  a: "\x07",
  b: "\b",
  e: "\x1b",
  E: "\x1b",
  f: "\f",
  n: "\n",
  r: "\r",
  t: "\t",
  v: "\v",
  "\\": "\\",
  "'": "'",
  '"': '"',
  "?": "?",
};

/**
 * The text of a bash $'…' string from just after its opening quote: its
 * escapes decoded (\x and octal escapes are bytes, read together as UTF-8),
 * and the index of its closing quote, or -1 when it is not closed.
 */
function ansiCString(line: string, start: number): { text: string; end: number } {
  let text = "";
  let bytes: number[] = [];
  const flush = () => {
    if (bytes.length > 0) text += new TextDecoder().decode(new Uint8Array(bytes));
    bytes = [];
  };
  const append = (piece: string) => {
    flush();
    text += piece;
  };
  let i = start;
  while (i < line.length) {
    const char = line.charAt(i);
    if (char === "'") {
      flush();
      return { text, end: i };
    }
    if (char !== "\\" || i + 1 >= line.length) {
      append(char);
      i += 1;
      continue;
    }
    const next = line.charAt(i + 1);
    const simple = SIMPLE_ESCAPES[next];
    if (simple !== undefined) {
      append(simple);
      i += 2;
      continue;
    }
    const rest = line.slice(i + 1);
    const octal = /^[0-7]{1,3}/.exec(rest);
    const hex = /^x([0-9A-Fa-f]{1,2})/.exec(rest);
    const unicode = /^(?:u([0-9A-Fa-f]{1,4})|U([0-9A-Fa-f]{1,8}))/.exec(rest);
    if (octal) {
      bytes.push(Number.parseInt(octal[0], 8) & 0xff);
      i += 1 + octal[0].length;
    } else if (hex) {
      bytes.push(Number.parseInt(hex[1] as string, 16));
      i += 1 + hex[0].length;
    } else if (unicode) {
      const code = Number.parseInt((unicode[1] ?? unicode[2]) as string, 16);
      append(code <= 0x10ffff ? String.fromCodePoint(code) : "\uFFFD");
      i += 1 + unicode[0].length;
    } else if (next === "c" && i + 2 < line.length) {
      append(String.fromCharCode(line.charCodeAt(i + 2) & 0x1f));
      i += 3;
    } else {
      append(`\\${next}`);
      i += 2;
    }
  }
  return { text, end: -1 };
}

function posixWords(text: string): string[] | null {
  const line = text.replace(LINE_CONTINUATION, "").trim();
  const words: string[] = [];
  let word = "";
  let started = false;
  let quote: '"' | "'" | null = null;
  let escaped = false;
  const end = () => {
    if (word !== "" || started) words.push(word);
    word = "";
    started = false;
  };
  for (let i = 0; i < line.length; i += 1) {
    const char = line.charAt(i);
    if (escaped) {
      word += char;
      escaped = false;
    } else if (quote === "'") {
      if (char === "'") quote = null;
      else word += char;
    } else if (quote === '"') {
      if (char === '"') quote = null;
      else if (char === "\\" && DOUBLE_QUOTE_ESCAPES.has(line.charAt(i + 1))) escaped = true;
      else word += char;
    } else if (char === "\\") {
      escaped = true;
    } else if (char === "$" && line.charAt(i + 1) === "'") {
      const ansi = ansiCString(line, i + 2);
      if (ansi.end < 0) return null;
      word += ansi.text;
      started = true;
      i = ansi.end;
    } else if (char === '"' || char === "'") {
      quote = char;
      started = true;
    } else if (WORD_BREAK.has(char)) {
      end();
    } else {
      word += char;
    }
  }
  if (quote !== null) return null;
  end();
  return words;
}
