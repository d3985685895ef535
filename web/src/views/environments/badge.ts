// The colour and letters of an environment badge: well-known words pick a
// fixed colour, any other name a palette colour that depends only on the name.

const WORD_COLOURS: ReadonlyArray<{ words: readonly string[]; colour: string }> = [
  { words: ["prod", "production", "live", "prd"], colour: "#b91c1c" },
  { words: ["stage", "staging", "stg", "uat", "qa", "preprod", "pre-prod"], colour: "#b45309" },
  { words: ["dev", "development", "local", "localhost", "sandbox", "test"], colour: "#15803d" },
];

export const BADGE_PALETTE = ["#1d4ed8", "#0f766e", "#7e22ce", "#be185d", "#475569"] as const;
export const BADGE_TEXT = "#ffffff";

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\-]/g, "\\$&");
}

// All listed words in one pattern, longer ones first, so that a word inside a
// longer listed word ("prod" in "pre-prod") counts only as the longer one.
const WORD_PATTERN = new RegExp(
  `(?<![A-Za-z0-9_])(?:${WORD_COLOURS.flatMap(({ words }) => words)
    .sort((a, b) => b.length - a.length)
    .map(escapeRegExp)
    .join("|")})(?![A-Za-z0-9_])`,
  "gi",
);

/** The colour of the first group (red, amber, green) with a word in the name. */
function wordColour(name: string): string | undefined {
  const found = new Set(Array.from(name.matchAll(WORD_PATTERN), (match) => match[0].toLowerCase()));
  return WORD_COLOURS.find(({ words }) => words.some((word) => found.has(word)))?.colour;
}

/** The 33-times string hash over UTF-16 code units, kept to 32 bits. */
export function nameHash(text: string): number {
  let hash = 5381;
  for (let i = 0; i < text.length; i += 1) hash = (Math.imul(hash, 33) + text.charCodeAt(i)) >>> 0;
  return hash;
}

export function badgeColour(name: string): string {
  const trimmed = name.trim();
  return (
    wordColour(trimmed) ?? BADGE_PALETTE[nameHash(trimmed.toLowerCase()) % BADGE_PALETTE.length] ?? BADGE_PALETTE[0]
  );
}

export function badgeLetters(name: string): string {
  const words = name
    .trim()
    .split(/[\s_\-./]+/)
    .filter(Boolean);
  const [first, second] = words;
  if (first === undefined) return "?";
  if (second === undefined) {
    const [a = "", b = ""] = Array.from(first);
    return a.toUpperCase() + b.toLowerCase();
  }
  const [a = ""] = Array.from(first);
  const [b = ""] = Array.from(second);
  return a.toUpperCase() + b.toUpperCase();
}
