// Saving a response body through the core's save panel.
import type { TabResponse } from "../../workbench/state";
import { base64ToBytes, contentTypeOf } from "./responseKind";

const SLICE_BYTES = 32768;
export const SAVE_FAILED = "The file could not be saved.";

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

/** Base64 of bytes, turned into a character string slice by slice to stay within one call's argument limit. */
export function bytesToBase64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  for (let at = 0; at < bytes.length; at += SLICE_BYTES) {
    // A typed array serves as the argument list without copying it into an array first.
    pieces.push(String.fromCharCode.apply(null, bytes.subarray(at, at + SLICE_BYTES) as unknown as number[]));
  }
  return btoa(pieces.join(""));
}

/** The body's bytes; null for a base64 body that does not decode. */
export function bodyBytes(response: Pick<TabResponse, "body" | "encoding">): Uint8Array | null {
  if (response.encoding === "base64") return base64ToBytes(response.body);
  return new TextEncoder().encode(response.body);
}

export type SaveFileCall = (suggestedName: string, contentBase64: string) => Promise<boolean>;

export interface SaveOutcome {
  saved: boolean;
  /** The message to show when saving failed; absent on success and on a cancelled panel. */
  error?: string;
}

export async function saveResponseBody(
  response: Pick<TabResponse, "body" | "encoding" | "headers">,
  saveFile: SaveFileCall,
): Promise<SaveOutcome> {
  const bytes = bodyBytes(response);
  if (!bytes) return { saved: false, error: SAVE_FAILED };
  try {
    const saved = await saveFile(downloadFileName(contentTypeOf(response.headers)), bytesToBase64(bytes));
    return { saved: saved === true };
  } catch (failure) {
    const message = failure instanceof Error && failure.message !== "" ? failure.message : SAVE_FAILED;
    return { saved: false, error: message };
  }
}
