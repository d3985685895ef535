// How each target language writes a text.

/** Single quotes, each inner single quote closed, escaped and reopened. */
export function shellQuote(text: string): string {
  return `'${text.replace(/'/g, "'\\''")}'`;
}

/** A double-quoted string with JSON escapes, valid in JavaScript and Python alike. */
export function scriptString(text: string): string {
  return JSON.stringify(text);
}

/**
 * A script string of the text's UTF-8 bytes, one character per byte, with
 * \xHH escapes above ASCII: what a runtime that sends header values as bytes
 * needs to send the text as the engine does.
 */
export function byteString(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return JSON.stringify(binary).replace(
    /[\u0080-\u00ff]/g,
    (char) => `\\x${char.charCodeAt(0).toString(16).padStart(2, "0")}`,
  );
}
