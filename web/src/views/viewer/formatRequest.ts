// The format worker's protocol, shared by the worker and the page.
import type { BodyLanguage } from "./colour";
import { type FoldEnds, foldEnds } from "./folds";
import { lineOffsets } from "./lined";
import { prettyJson } from "./prettyJson";

export interface FormatRequest {
  id: number;
  text: string;
  pretty: boolean;
  language: BodyLanguage | null;
}

export interface FormatReply {
  id: number;
  text: string;
  offsets: Uint32Array;
  /** Pretty texts only: where each line's block ends. */
  folds: FoldEnds | null;
}

export function answerFormatRequest(request: FormatRequest): FormatReply {
  const text = request.pretty ? prettyJson(request.text) : request.text;
  const offsets = lineOffsets(text);
  const folds = request.pretty ? foldEnds(text, offsets, request.language) : null;
  return { id: request.id, text, offsets, folds };
}
