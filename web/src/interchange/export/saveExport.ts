// Exporting a collection: the document, its file name, and saving it through
// the core's save panel.
import { type SaveFileCall, saveBytes } from "../../native/saveFile";
import type { WorkbenchState } from "../../workbench/state";
import { selectedEnvironment } from "../../workbench/state";
import type { ExportSource } from "./exportSource";
import { openApiFileName, postmanFileName } from "./exportSource";
import { openApiDocument } from "./openApiExport";
import { postmanDocument } from "./postmanExport";

export type ExportFormat = "postman" | "openapi";

export interface ExportIo {
  saveFile: SaveFileCall;
  /** The error notice. */
  showError(message: string): void;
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

export type ExportOutcome =
  | { kind: "missing" }
  /** `placeholders`: the secrets written as `{{__zem_…}}` placeholders instead of their values. */
  | { kind: "saved"; saved: boolean; fileName: string; placeholders: number }
  | { kind: "failed"; message: string };

const PLACEHOLDER = /\{\{__zem_[a-z]+\}\}/g;

/** How many secrets a written file holds as placeholders. */
export function placeholderCount(text: string): number {
  return text.match(PLACEHOLDER)?.length ?? 0;
}

/** What the notice after a saved export says. */
export function exportNotice(outcome: Extract<ExportOutcome, { kind: "saved" }>): {
  title: string;
  description?: string;
} {
  const title = `Exported ${outcome.fileName}`;
  const { placeholders } = outcome;
  if (placeholders === 0) return { title };
  return {
    title,
    description: `${placeholders === 1 ? "1 secret was" : `${placeholders} secrets were`} replaced by placeholders such as {{__zem_token}}; fill them in after importing.`,
  };
}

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
  const outcome = await saveBytes(io.saveFile, file.name, new TextEncoder().encode(file.text));
  if (outcome.error === undefined)
    return { kind: "saved", saved: outcome.saved, fileName: file.name, placeholders: placeholderCount(file.text) };
  io.showError(outcome.error);
  return { kind: "failed", message: outcome.error };
}
