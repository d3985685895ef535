// Splits a command line into words the way a POSIX shell quotes them, without
// expanding anything.

const LINE_CONTINUATION = /\\\r?\n/g;
const WORD_BREAK = new Set([" ", "\t", "\n", "\r"]);
/** The characters a backslash escapes inside double quotes; before any other it is literal. */
const DOUBLE_QUOTE_ESCAPES = new Set(['"', "\\", "$", "`", "\n"]);

/** The words of the command, or null when a quote is left open. */
export function commandWords(text: string): string[] | null {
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
