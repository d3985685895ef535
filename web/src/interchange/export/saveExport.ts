// Exporting a collection: the document, its file name, and saving it through
// the core's save panel.
import type { WorkbenchState } from "../../workbench/state";
import { selectedEnvironment } from "../../workbench/state";
import type { ExportSource } from "./exportSource";
import { openApiFileName, postmanFileName } from "./exportSource";
import { openApiDocument } from "./openApiExport";
import { postmanDocument } from "./postmanExport";

export type ExportFormat = "postman" | "openapi";

export const SAVE_FAILED = "The file could not be saved.";

/** The core's SaveFile: true when a file was written, false when the panel was cancelled. */
export type SaveFileCall = (suggestedName: string, contentBase64: string) => Promise<boolean>;

export interface ExportIo {
  saveFile: SaveFileCall;
  /** The error notice. */
  showError(message: string): void;
}

type NativeCall = (method: "SaveFile", args: [string, string]) => Promise<boolean>;

/** SaveFile through the bridge; the call is passed in so that tests can stand in for the core. */
export function saveFileThrough(callNative: NativeCall): SaveFileCall {
  return (suggestedName, contentBase64) => callNative("SaveFile", [suggestedName, contentBase64]);
}

export interface ExportFile {
  name: string;
  text: string;
}

export function exportSourceOf(state: WorkbenchState, collectionId: string): ExportSource | null {
  const collection = state.collections.find((candidate) => candidate.id === collectionId);
  if (!collection) return null;
  return { collection, folders: state.folders, requests: state.requests, environment: selectedEnvironment(state) };
}

export function exportFile(source: ExportSource, format: ExportFormat): ExportFile {
  const name = source.collection.name;
  return format === "postman"
    ? { name: postmanFileName(name), text: JSON.stringify(postmanDocument(source), null, 2) }
    : { name: openApiFileName(name), text: JSON.stringify(openApiDocument(source), null, 2) };
}

const SLICE_BYTES = 32768;

/** Standard base64 of the text's UTF-8 bytes, converted slice by slice to stay within one call's argument limit. */
export function base64OfText(text: string): string {
  const bytes = new TextEncoder().encode(text);
  const pieces: string[] = [];
  for (let at = 0; at < bytes.length; at += SLICE_BYTES) {
    pieces.push(String.fromCharCode(...bytes.subarray(at, at + SLICE_BYTES)));
  }
  return btoa(pieces.join(""));
}

export type ExportOutcome =
  { kind: "missing" } | { kind: "saved"; saved: boolean } | { kind: "failed"; message: string };

/** Builds the file and hands it to the save panel; the workspace is never changed. */
export async function exportCollection(
  state: WorkbenchState,
  collectionId: string,
  format: ExportFormat,
  io: ExportIo,
): Promise<ExportOutcome> {
  const source = exportSourceOf(state, collectionId);
  if (!source) return { kind: "missing" };
  const file = exportFile(source, format);
  try {
    return { kind: "saved", saved: (await io.saveFile(file.name, base64OfText(file.text))) === true };
  } catch (failure) {
    const message = failure instanceof Error && failure.message !== "" ? failure.message : SAVE_FAILED;
    io.showError(message);
    return { kind: "failed", message };
  }
}
