// Word splitting for commands written for Windows: cmd (as browsers' "Copy as
// cURL (cmd)" writes them) and PowerShell. Nothing is expanded.

const BLANK = /[ \t\r\n]/;

/**
 * cmd first removes its carets (outside its own quotes a caret takes the next
 * character literally, a caret before a line break continues the line); the
 * program then splits what remains by the C runtime's rules.
 */
export function cmdWords(text: string): string[] {
  const line = text.replace(/\^\r?\n/g, "").trim();
  let passed = "";
  let quoted = false;
  for (let i = 0; i < line.length; i += 1) {
    const char = line.charAt(i);
    if (char === "^" && !quoted && i + 1 < line.length) {
      passed += line.charAt(i + 1);
      i += 1;
    } else {
      if (char === '"') quoted = !quoted;
      passed += char;
    }
  }
  return runtimeWords(passed);
}

/**
 * The C runtime's split: blanks end a word outside quotes; a quote toggles
 * quoting (two quotes inside quotes are one literal quote); backslashes are
 * literal except before a quote, where each pair is one backslash and an odd
 * one makes the quote literal.
 */
function runtimeWords(line: string): string[] {
  const words: string[] = [];
  let word = "";
  let started = false;
  let quoted = false;
  for (let i = 0; i < line.length; i += 1) {
    const char = line.charAt(i);
    if (char === "\\") {
      let run = 0;
      while (line.charAt(i + run) === "\\") run += 1;
      if (line.charAt(i + run) === '"') {
        word += "\\".repeat(Math.floor(run / 2));
        if (run % 2 === 1) {
          word += '"';
          i += run;
        } else {
          i += run - 1;
        }
      } else {
        word += "\\".repeat(run);
        i += run - 1;
      }
    } else if (char === '"') {
      if (quoted && line.charAt(i + 1) === '"') {
        word += '"';
        i += 1;
      } else {
        quoted = !quoted;
        started = true;
      }
    } else if (BLANK.test(char) && !quoted) {
      if (word !== "" || started) words.push(word);
      word = "";
      started = false;
    } else {
      word += char;
    }
  }
  if (word !== "" || started) words.push(word);
  return words;
}

const BACKTICK_ESCAPES: Record<string, string> = {
  "0": "\0",
  a: "\x07",
  b: "\b",
  e: "\x1b",
  f: "\f",
  n: "\n",
  r: "\r",
  t: "\t",
  v: "\v",
};

/**
 * PowerShell: a backtick escapes the next character (a backtick before a line
 * break continues the line), single quotes are literal with '' for a quote,
 * double quotes know the backtick escapes and "" for a quote. Null when a
 * quote is left open.
 */
export function powerShellWords(text: string): string[] | null {
  const line = text.replace(/`\r?\n/g, "").trim();
  const words: string[] = [];
  let word = "";
  let started = false;
  let quote: '"' | "'" | null = null;
  for (let i = 0; i < line.length; i += 1) {
    const char = line.charAt(i);
    const next = line.charAt(i + 1);
    if (quote === "'") {
      if (char === "'" && next === "'") {
        word += "'";
        i += 1;
      } else if (char === "'") quote = null;
      else word += char;
    } else if (char === "`" && i + 1 < line.length) {
      word += quote === '"' ? (BACKTICK_ESCAPES[next] ?? next) : next;
      i += 1;
    } else if (quote === '"') {
      if (char === '"' && next === '"') {
        word += '"';
        i += 1;
      } else if (char === '"') quote = null;
      else word += char;
    } else if (char === '"' || char === "'") {
      quote = char;
      started = true;
    } else if (BLANK.test(char)) {
      if (word !== "" || started) words.push(word);
      word = "";
      started = false;
    } else {
      word += char;
    }
  }
  if (quote !== null) return null;
  if (word !== "" || started) words.push(word);
  return words;
}
