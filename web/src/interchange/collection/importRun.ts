// The bookkeeping of one import: what was created, what failed, and the
// limits that refuse the whole import once they are passed.
import type {
  Collection,
  CollectionFolder,
  Environment,
  HistoryEntry,
  SavedRequest,
  Variable,
} from "../../model/documents";
import { randomUuid, type UuidSource } from "../../model/ids";
import { validationError } from "../../model/apiError";
import type { ImportFailure } from "../../model/importResult";
import { MAX_ITEMS, MAX_NAME, MAX_REQUESTS, Refusal } from "./limits";

export class ImportRun {
  readonly failures: ImportFailure[] = [];
  readonly collections: Collection[] = [];
  /** Every collection variable made; a single collection's list is this one. */
  readonly variables: Variable[] = [];
  readonly folders: CollectionFolder[] = [];
  readonly requests: SavedRequest[] = [];
  readonly environments: Environment[] = [];
  readonly history: HistoryEntry[] = [];
  /** Keys of secret variables; request names follow them in the result. */
  readonly secretVariables: string[] = [];
  readonly secretRequests: string[] = [];
  /** The id of the first (for most formats the only) collection. */
  readonly collectionId: string;

  constructor(readonly uuid: UuidSource = randomUuid) {
    this.collectionId = this.newId("col");
  }

  newId(kind: "col" | "fld" | "req" | "his"): string {
    return `${kind}_${this.uuid()}`;
  }

  fail(name: string, reason: string): void {
    const trimmed = name.trim().slice(0, MAX_NAME);
    this.failures.push({ name: trimmed === "" ? "Item" : trimmed, reason });
    this.checkSize();
  }

  addCollection(collection: Collection): void {
    this.collections.push(collection);
  }

  /** A variable of `collection`, counted with the rest; the Postman walk fills `variables` as its one list. */
  addVariable(collection: Collection, variable: Variable): void {
    collection.variables.push(variable);
    this.variables.push(variable);
    if (variable.secret) this.secretVariables.push(variable.key);
    this.checkSize();
  }

  addFolder(folder: CollectionFolder): void {
    this.folders.push(folder);
    this.checkSize();
  }

  addRequest(request: SavedRequest, hasSecret: boolean): void {
    this.requests.push(request);
    if (hasSecret) this.secretRequests.push(request.name);
    this.checkSize();
  }

  private checkSize(): void {
    if (this.requests.length > MAX_REQUESTS) throw validationError(Refusal.tooManyRequests);
    const items = this.requests.length + this.folders.length + this.variables.length + this.failures.length;
    if (items >= MAX_ITEMS) throw validationError(Refusal.tooManyItems);
  }
}

/** Folders and requests of one parent share one numbering, so the file's order is kept. */
export function positionKey(index: number): string {
  return String(index).padStart(6, "0");
}
