// Handing bytes to the core's save panel: base64 for the bridge, and the
// notice text when the save fails.
import { messageOf } from "./errors";
import type { NativeMethods } from "./methods";

export const SAVE_FAILED = "The file could not be saved.";

/** The core's SaveFile: true when a file was written, false when the panel was cancelled. */
export type SaveFileCall = (suggestedName: string, contentBase64: string) => Promise<boolean>;

type NativeCall = (method: "SaveFile", args: Parameters<NativeMethods["SaveFile"]>) => Promise<boolean>;

/** SaveFile through the bridge; the call is passed in so that tests can stand in for the core. */
export function saveFileThrough(callNative: NativeCall): SaveFileCall {
  return (suggestedName, contentBase64) => callNative("SaveFile", [suggestedName, contentBase64]);
}

const SLICE_BYTES = 32768;

/** Base64 of bytes, turned into a character string slice by slice to stay within one call's argument limit. */
export function bytesToBase64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  for (let at = 0; at < bytes.length; at += SLICE_BYTES) {
    pieces.push(String.fromCharCode(...bytes.subarray(at, at + SLICE_BYTES)));
  }
  return btoa(pieces.join(""));
}

export interface SaveOutcome {
  saved: boolean;
  /** The message to show when saving failed; absent on success and on a cancelled panel. */
  error?: string;
}

/** Offers the bytes under the suggested name; a failure carries the core's message, or a plain one. */
export async function saveBytes(
  saveFile: SaveFileCall,
  suggestedName: string,
  bytes: Uint8Array,
): Promise<SaveOutcome> {
  try {
    const saved = await saveFile(suggestedName, bytesToBase64(bytes));
    return { saved: saved === true };
  } catch (failure) {
    return { saved: false, error: messageOf(failure, SAVE_FAILED) };
  }
}
