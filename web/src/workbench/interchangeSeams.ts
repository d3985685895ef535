// The readers of the interchange subsystem as the workbench uses them, so the
// operations can be given others in tests.
import type { CurlImport, EnvironmentFile, ImportOptions, ImportResult } from "../model/importResult";

export interface InterchangeReaders {
  parseCurl(text: string): CurlImport;
  /** Rejects with an ApiError when the import is refused. */
  importLocally(workspaceId: string, text: string, dryRun: boolean, options?: ImportOptions): Promise<ImportResult>;
  /** Throws an EnvironmentFileError for a file it cannot take. */
  readEnvironmentFile(text: string): EnvironmentFile;
}
