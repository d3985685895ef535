// Colouring JSON, XML and HTML bodies as the line view draws them. The lexer
// runs only over the text of the rows in view; what it needs to know about
// the text before (inside a string, a tag or a comment) is kept at checkpoints
// every few kilobytes, so a row far into a 50 MB line costs a few kilobytes of
// scanning, not the whole line.
import type { KeyValueRow } from "../../model/documents";
import { mediaTypeOf } from "./responseKind";

export type BodyLanguage = "json" | "xml" | "html";

export type TokenKind = "key" | "string" | "number" | "literal" | "punctuation" | "tag" | "attribute" | "comment";

export interface ColourSpan {
  start: number;
  end: number;
  kind: TokenKind;
}

export function bodyLanguage(headers: readonly KeyValueRow[]): BodyLanguage | null {
  const mediaType = mediaTypeOf(headers);
  if (mediaType === "text/html" || mediaType === "application/xhtml+xml") return "html";
  if (mediaType.includes("json")) return "json";
  if (mediaType.includes("xml")) return "xml";
  return null;
}

// Lexer states. JSON needs only "in a string"; markup also tells a tag's
// name from its attributes, and which quote an attribute value opened with.
const TEXT = 0;
const STRING = 1;
const STRING_ESCAPE = 2;
const TAG_NAME = 3;
const IN_TAG = 4;
const VALUE_DOUBLE = 5;
const VALUE_SINGLE = 6;
const COMMENT = 7;

const CHECKPOINT_EVERY = 8192;

const QUOTE = 0x22;
const APOSTROPHE = 0x27;
const BACKSLASH = 0x5c;
const LESS = 0x3c;
const GREATER = 0x3e;

function isBlank(code: number): boolean {
  return code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09;
}

function isWordCode(code: number): boolean {
  return (
    (code >= 0x30 && code <= 0x39) ||
    (code >= 0x41 && code <= 0x5a) ||
    (code >= 0x61 && code <= 0x7a) ||
    code === 0x2d ||
    code === 0x2e ||
    code === 0x2b ||
    code === 0x5f ||
    code === 0x3a ||
    code > 0x7f
  );
}

/** Whether an odd run of backslashes ends just before `end`, counting no further back than `start`. */
function escapedAt(text: string, start: number, end: number): boolean {
  let at = end - 1;
  while (at >= start && text.charCodeAt(at) === BACKSLASH) at -= 1;
  return (end - 1 - at) % 2 === 1;
}

/** JSON's state by jumps from quote to quote, which the engine searches natively. */
function advanceJson(text: string, from: number, to: number, state: number): number {
  let at = from;
  let s = state;
  while (at < to) {
    if (s === STRING_ESCAPE) {
      at += 1;
      s = STRING;
      continue;
    }
    const quote = text.indexOf('"', at);
    if (quote < 0 || quote >= to) {
      if (s === TEXT) return TEXT;
      return escapedAt(text, at, to) ? STRING_ESCAPE : STRING;
    }
    // A quote inside a string ends it unless a backslash (of an odd run) escapes it.
    if (s === TEXT || !escapedAt(text, at, quote)) s = s === TEXT ? STRING : TEXT;
    at = quote + 1;
  }
  return s;
}

/** The state after the text from `from` to `to`, starting in `state`. */
function advance(language: BodyLanguage, text: string, from: number, to: number, state: number): number {
  let s = state;
  if (language === "json") return advanceJson(text, from, to, s);
  for (let at = from; at < to; at += 1) {
    const code = text.charCodeAt(at);
    switch (s) {
      case TEXT:
        if (code === LESS) s = text.startsWith("!--", at + 1) ? COMMENT : TAG_NAME;
        break;
      case COMMENT:
        if (code === GREATER && text.charCodeAt(at - 1) === 0x2d && text.charCodeAt(at - 2) === 0x2d) s = TEXT;
        break;
      case VALUE_DOUBLE:
        if (code === QUOTE) s = IN_TAG;
        break;
      case VALUE_SINGLE:
        if (code === APOSTROPHE) s = IN_TAG;
        break;
      default:
        if (code === GREATER) s = TEXT;
        else if (code === QUOTE) s = VALUE_DOUBLE;
        else if (code === APOSTROPHE) s = VALUE_SINGLE;
        else if (s === TAG_NAME && !isWordCode(code) && code !== 0x2f && code !== 0x3f && code !== 0x21) s = IN_TAG;
    }
  }
  return s;
}

/** Whether the string closing at `end` (just past its quote) is an object key: a colon follows. */
function isKeyAfter(text: string, end: number): boolean {
  let at = end;
  while (at < text.length && isBlank(text.charCodeAt(at))) at += 1;
  return text.charCodeAt(at) === 0x3a;
}

/** How far past a row the end of its last string is looked for, to tell a key from a value. */
const LOOK_AHEAD = 4096;

/** Where the JSON string that is open at `from` ends (just past its quote), looked for up to `limit`. */
function jsonStringEnd(text: string, from: number, escaped: boolean, limit: number): number {
  let at = from;
  let afterBackslash = escaped;
  const end = Math.min(text.length, limit);
  while (at < end) {
    const code = text.charCodeAt(at);
    at += 1;
    if (afterBackslash) afterBackslash = false;
    else if (code === BACKSLASH) afterBackslash = true;
    else if (code === QUOTE) return at;
  }
  return at;
}

function jsonSpans(text: string, from: number, to: number, state: number, out: ColourSpan[]) {
  let at = from;
  if (state !== TEXT) {
    const end = jsonStringEnd(text, from, state === STRING_ESCAPE, to + LOOK_AHEAD);
    out.push({ start: from, end: Math.min(end, to), kind: isKeyAfter(text, end) ? "key" : "string" });
    at = end;
  }
  while (at < to) {
    const code = text.charCodeAt(at);
    if (code === QUOTE) {
      const end = jsonStringEnd(text, at + 1, false, to + LOOK_AHEAD);
      out.push({ start: at, end: Math.min(end, to), kind: isKeyAfter(text, end) ? "key" : "string" });
      at = end;
    } else if (code === 0x2d || (code >= 0x30 && code <= 0x39)) {
      let end = at + 1;
      while (end < to && isWordCode(text.charCodeAt(end))) end += 1;
      out.push({ start: at, end, kind: "number" });
      at = end;
    } else if (code === 0x74 || code === 0x66 || code === 0x6e) {
      let end = at + 1;
      while (end < to && isWordCode(text.charCodeAt(end))) end += 1;
      out.push({ start: at, end, kind: "literal" });
      at = end;
    } else if (code === 0x7b || code === 0x7d || code === 0x5b || code === 0x5d || code === 0x2c || code === 0x3a) {
      out.push({ start: at, end: at + 1, kind: "punctuation" });
      at += 1;
    } else at += 1;
  }
}

function markupSpans(text: string, from: number, to: number, state: number, out: ColourSpan[]) {
  let s = state;
  let at = from;
  while (at < to) {
    const start = at;
    if (s === COMMENT) {
      const close = text.indexOf("-->", at);
      at = close < 0 ? to : Math.min(to, close + 3);
      out.push({ start, end: at, kind: "comment" });
      if (close >= 0 && close + 3 <= to) s = TEXT;
    } else if (s === VALUE_DOUBLE || s === VALUE_SINGLE) {
      const close = text.indexOf(s === VALUE_DOUBLE ? '"' : "'", at);
      at = close < 0 || close + 1 > to ? to : close + 1;
      out.push({ start, end: at, kind: "string" });
      if (close >= 0 && close + 1 <= to) s = IN_TAG;
    } else if (s === TEXT) {
      const open = text.indexOf("<", at);
      if (open < 0 || open >= to) break;
      at = open;
      s = advance("xml", text, at, at + 1, TEXT);
      out.push({ start: at, end: at + 1, kind: "punctuation" });
      at += 1;
      if (s === COMMENT) {
        out[out.length - 1] = { start: open, end: open + 1, kind: "comment" };
      }
    } else {
      const code = text.charCodeAt(at);
      if (code === GREATER) {
        out.push({ start, end: at + 1, kind: "punctuation" });
        at += 1;
        s = TEXT;
      } else if (code === QUOTE || code === APOSTROPHE) {
        s = code === QUOTE ? VALUE_DOUBLE : VALUE_SINGLE;
        out.push({ start, end: at + 1, kind: "string" });
        at += 1;
      } else if (isWordCode(code)) {
        let end = at + 1;
        while (end < to && isWordCode(text.charCodeAt(end))) end += 1;
        out.push({ start, end, kind: s === TAG_NAME ? "tag" : "attribute" });
        at = end;
        s = IN_TAG;
      } else {
        if (code === 0x2f || code === 0x3d || code === 0x3f || code === 0x21)
          out.push({ start, end: at + 1, kind: "punctuation" });
        at += 1;
        if (s === TAG_NAME && code !== 0x2f && code !== 0x3f && code !== 0x21) s = IN_TAG;
      }
    }
  }
}

/** How much text one turn of the page scans for checkpoints, about 50 ms. */
const SCAN_PER_TURN = 4 * 1024 * 1024;

/**
 * Colours one text; checkpoints fill in as far as the rows drawn so far reach.
 * A row far past them is drawn plain at first while the scan goes on a few
 * megabytes per turn of the page, and `onMore` listeners redraw it once the
 * scan gets there, so that no turn is long.
 */
export class Colourer {
  private readonly checkpoints: number[] = [TEXT];
  private wanted = 0;
  private scanning: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly text: string,
    readonly language: BodyLanguage,
  ) {}

  /** Calls `listener` when more of the text can be coloured; returns the unsubscription. */
  onMore(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0 && this.scanning !== null) {
        clearTimeout(this.scanning);
        this.scanning = null;
      }
    };
  }

  private scan(index: number, budget: number) {
    let left = budget;
    while (this.checkpoints.length <= index && left > 0) {
      const last = this.checkpoints.length - 1;
      const from = last * CHECKPOINT_EVERY;
      this.checkpoints.push(
        advance(this.language, this.text, from, from + CHECKPOINT_EVERY, this.checkpoints[last] ?? TEXT),
      );
      left -= CHECKPOINT_EVERY;
    }
  }

  private scanOn = () => {
    this.scanning = null;
    this.scan(this.wanted, SCAN_PER_TURN);
    if (this.checkpoints.length <= this.wanted) this.scanning = setTimeout(this.scanOn, 0);
    else for (const listener of this.listeners) listener();
  };

  private stateAt(position: number): number | null {
    const index = Math.floor(position / CHECKPOINT_EVERY);
    if ((index - this.checkpoints.length + 1) * CHECKPOINT_EVERY <= SCAN_PER_TURN) this.scan(index, SCAN_PER_TURN);
    if (this.checkpoints.length <= index) {
      this.wanted = Math.max(this.wanted, index);
      if (this.scanning === null) this.scanning = setTimeout(this.scanOn, 0);
      return null;
    }
    const from = index * CHECKPOINT_EVERY;
    return advance(this.language, this.text, from, position, this.checkpoints[index] ?? TEXT);
  }

  /** The coloured spans of the text from `from` to `to`, in positions of the whole text; none yet far past the scan. */
  spans(from: number, to: number): ColourSpan[] {
    const out: ColourSpan[] = [];
    if (to <= from) return out;
    const state = this.stateAt(from);
    if (state === null) return out;
    if (this.language === "json") jsonSpans(this.text, from, to, state, out);
    else markupSpans(this.text, from, to, state, out);
    return out;
  }
}

/** The text colour of each kind, light and dark. */
export const TOKEN_CLASS: Record<TokenKind, string> = {
  key: "text-sky-800 dark:text-sky-300",
  string: "text-emerald-700 dark:text-emerald-300",
  number: "text-amber-700 dark:text-amber-300",
  literal: "text-violet-700 dark:text-violet-300",
  punctuation: "text-slate-500 dark:text-slate-400",
  tag: "text-rose-700 dark:text-rose-300",
  attribute: "text-amber-700 dark:text-amber-300",
  comment: "text-slate-400 italic dark:text-slate-500",
};
