// How the six code boxes turn typing, pasting and keys into one value of at
// most six digits, packed from the left, and where the focus goes next.

export const CODE_LENGTH = 6;
const LAST = CODE_LENGTH - 1;

export interface CodeEdit {
  value: string;
  /** The box to focus, 0-based. */
  focus: number;
}

/** Spaces and hyphens go, then every other non-digit, then the rest is cut to six. */
export function cleanCode(text: string): string {
  return text.replace(/[\s-]/g, "").replace(/\D/g, "").slice(0, CODE_LENGTH);
}

const focusAt = (length: number) => Math.min(length, LAST);

/** The box at `index` now holds `text` (typed, completed or emptied). */
export function typeIntoBox(value: string, index: number, text: string): CodeEdit {
  const digits = cleanCode(text);
  if (digits === "") return { value: cleanCode(value.slice(0, index) + value.slice(index + 1)), focus: index };
  if (digits.length === 1) {
    return { value: cleanCode(value.slice(0, index) + digits + value.slice(index + 1)), focus: focusAt(index + 1) };
  }
  const next = index === 0 ? digits : cleanCode(value.slice(0, index) + digits);
  return { value: next, focus: focusAt(next.length) };
}

/** Null when the text holds no digit and is pasted as usual. */
export function pasteIntoBox(value: string, index: number, text: string): CodeEdit | null {
  const digits = text.replace(/\D/g, "");
  if (digits === "") return null;
  const next =
    digits.length >= CODE_LENGTH
      ? digits.slice(0, CODE_LENGTH)
      : cleanCode(value.slice(0, index) + digits + value.slice(index + digits.length));
  return { value: next, focus: focusAt(next.length) };
}

/** Null for keys the boxes leave alone. */
export function keyInBox(value: string, index: number, key: string): CodeEdit | null {
  switch (key) {
    case "ArrowLeft":
      return { value, focus: Math.max(0, index - 1) };
    case "ArrowRight":
      return { value, focus: Math.min(LAST, index + 1) };
    case "Backspace":
      if (index < value.length) return { value: value.slice(0, index) + value.slice(index + 1), focus: index };
      if (index === 0) return { value, focus: 0 };
      return { value: value.slice(0, index - 1) + value.slice(index), focus: index - 1 };
    default:
      return null;
  }
}
