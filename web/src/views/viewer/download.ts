// Saving a response body through the core's save panel.
import type { TabResponse } from "../../workbench/state";
import { SAVE_FAILED, type SaveFileCall, type SaveOutcome, saveBytes } from "../../native/saveFile";
import { messageOf } from "../../native/errors";
import { base64ToBytes, contentTypeOf } from "./responseKind";

/** The proposed file name, from the raw Content-Type value (letter case as written). */
export function downloadFileName(contentType: string | undefined): string {
  const value = contentType ?? "text/plain";
  if (value.includes("json")) return "response.json";
  if (value.includes("html")) return "response.html";
  if (value.includes("xml")) return "response.xml";
  if (value.startsWith("image/")) {
    const subtype = /^[^;+]*/.exec(value.slice("image/".length))?.[0] ?? "";
    return `response.${subtype === "" ? "bin" : subtype}`;
  }
  return "response.txt";
}

/** The body's bytes; null for a base64 body that does not decode. */
export function bodyBytes(response: Pick<TabResponse, "body" | "encoding">): Uint8Array | null {
  if (response.encoding === "base64") return base64ToBytes(response.body);
  return new TextEncoder().encode(response.body);
}

/** The core's SaveBody: the core copies a body it keeps; nothing passes through the page. */
export type SaveBodyCall = (bodyId: string, suggestedName: string) => Promise<boolean>;

export async function saveResponseBody(
  response: Pick<TabResponse, "body" | "encoding" | "headers" | "bodyId">,
  saveFile: SaveFileCall,
  saveBody: SaveBodyCall,
): Promise<SaveOutcome> {
  const name = downloadFileName(contentTypeOf(response.headers));
  if (response.bodyId !== undefined) {
    try {
      return { saved: (await saveBody(response.bodyId, name)) === true };
    } catch (failure) {
      return { saved: false, error: messageOf(failure, SAVE_FAILED) };
    }
  }
  const bytes = bodyBytes(response);
  if (!bytes) return { saved: false, error: SAVE_FAILED };
  return saveBytes(saveFile, name, bytes);
}
