// The format worker's protocol, shared by the worker and the page.
import { lineOffsets } from "./lined";
import { prettyJson } from "./prettyJson";

export interface FormatRequest {
  id: number;
  text: string;
  pretty: boolean;
}

export interface FormatReply {
  id: number;
  text: string;
  offsets: Uint32Array;
}

export function answerFormatRequest(request: FormatRequest): FormatReply {
  const text = request.pretty ? prettyJson(request.text) : request.text;
  return { id: request.id, text, offsets: lineOffsets(text) };
}
