// The import worker's messages, shared by the worker and the page.
import type { ImportOptions, ImportResult } from "../../model/importResult";

export interface ImportRequest {
  id: number;
  workspaceId: string;
  text: string;
  dryRun: boolean;
  options: ImportOptions;
}

export type ImportReply =
  | { id: number; ok: true; result: ImportResult }
  | { id: number; ok: false; refusal: { message: string; status: number; code: string } }
  | { id: number; ok: false; failure: string };
