// UTF-8 and base64 as browsers have them (TextEncoder, TextDecoder, atob,
// btoa), which the bare JavaScript engine lacks.

export function encodeUtf8(text: string): Uint8Array {
  const bytes: number[] = [];
  for (const char of text) {
    let code = char.codePointAt(0) ?? 0;
    if (code >= 0xd800 && code <= 0xdfff) code = 0xfffd;
    if (code < 0x80) bytes.push(code);
    else if (code < 0x800) bytes.push(0xc0 | (code >> 6), 0x80 | (code & 63));
    else if (code < 0x10000) bytes.push(0xe0 | (code >> 12), 0x80 | ((code >> 6) & 63), 0x80 | (code & 63));
    else bytes.push(0xf0 | (code >> 18), 0x80 | ((code >> 12) & 63), 0x80 | ((code >> 6) & 63), 0x80 | (code & 63));
  }
  return Uint8Array.from(bytes);
}

/** Malformed sequences become U+FFFD, one per maximal bad subpart, as the Encoding Standard decodes. */
export function decodeUtf8(bytes: Uint8Array): string {
  let out = "";
  let at = 0;
  while (at < bytes.length) {
    const first = bytes[at] ?? 0;
    let need = 0;
    let code = 0;
    let lower = 0x80;
    let upper = 0xbf;
    if (first < 0x80) {
      out += String.fromCharCode(first);
      at += 1;
      continue;
    }
    if (first >= 0xc2 && first <= 0xdf) [need, code] = [1, first & 0x1f];
    else if (first >= 0xe0 && first <= 0xef) {
      [need, code] = [2, first & 0x0f];
      if (first === 0xe0) lower = 0xa0;
      if (first === 0xed) upper = 0x9f;
    } else if (first >= 0xf0 && first <= 0xf4) {
      [need, code] = [3, first & 0x07];
      if (first === 0xf0) lower = 0x90;
      if (first === 0xf4) upper = 0x8f;
    } else {
      out += "\ufffd";
      at += 1;
      continue;
    }
    let read = 1;
    for (; read <= need; read++) {
      const next = bytes[at + read];
      if (next === undefined || next < lower || next > upper) break;
      code = (code << 6) | (next & 0x3f);
      lower = 0x80;
      upper = 0xbf;
    }
    if (read <= need) {
      out += "\ufffd";
      at += read;
      continue;
    }
    out += String.fromCodePoint(code);
    at += need + 1;
  }
  return out;
}

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

class InvalidCharacterError extends Error {
  override readonly name = "InvalidCharacterError";
}

export function btoa(data: unknown): string {
  const text = String(data);
  let out = "";
  for (let at = 0; at < text.length; at += 3) {
    const codes = [text.charCodeAt(at), text.charCodeAt(at + 1), text.charCodeAt(at + 2)];
    for (const code of codes)
      if (code > 0xff) throw new InvalidCharacterError("The string contains invalid characters.");
    const [a = 0, b = 0, c = 0] = codes.map((code) => (Number.isNaN(code) ? 0 : code));
    const triple = (a << 16) | (b << 8) | c;
    out += ALPHABET.charAt(triple >> 18) + ALPHABET.charAt((triple >> 12) & 63);
    out += at + 1 < text.length ? ALPHABET.charAt((triple >> 6) & 63) : "=";
    out += at + 2 < text.length ? ALPHABET.charAt(triple & 63) : "=";
  }
  return out;
}

/** Forgiving base64 as HTML defines it: ASCII white space is dropped, padding is optional. */
export function atob(data: unknown): string {
  let text = String(data).replace(/[\t\n\f\r ]/g, "");
  if (text.length % 4 === 0) text = text.replace(/==?$/, "");
  if (text.length % 4 === 1 || /[^A-Za-z0-9+/]/.test(text)) {
    throw new InvalidCharacterError("The string to be decoded is not correctly encoded.");
  }
  let out = "";
  let buffer = 0;
  let bits = 0;
  for (const char of text) {
    buffer = (buffer << 6) | ALPHABET.indexOf(char);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += String.fromCharCode((buffer >> bits) & 0xff);
    }
  }
  return out;
}

export function bytesOfBinary(text: string): Uint8Array {
  return Uint8Array.from(text, (char) => char.charCodeAt(0) & 0xff);
}

export class TextEncoder {
  readonly encoding = "utf-8";
  encode(text = ""): Uint8Array {
    return encodeUtf8(String(text));
  }
}

export class TextDecoder {
  readonly encoding = "utf-8";
  constructor(label = "utf-8") {
    if (!/^\s*(utf-?8|unicode-1-1-utf-8)\s*$/i.test(label)) {
      throw new RangeError(`The encoding '${label}' is not supported; scripts decode UTF-8 only.`);
    }
  }
  decode(input?: ArrayBuffer | ArrayBufferView): string {
    if (input === undefined) return "";
    const bytes =
      input instanceof ArrayBuffer
        ? new Uint8Array(input)
        : new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    const text = decodeUtf8(bytes);
    return text.startsWith("\ufeff") ? text.slice(1) : text;
  }
}
