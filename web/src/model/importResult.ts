// What a collection import created and what it left out.
import type { Collection, CollectionFolder, Environment, SavedRequest } from "./documents";

export interface ImportFailure {
  name: string;
  reason: string;
}

export interface ImportCounts {
  requests: number;
  folders: number;
  variables: number;
  /** Keys of secret variables, then names of requests that carry an authorisation secret. */
  secrets: string[];
  collections: string[];
}

export interface ImportResult {
  format: "postman" | "curl";
  /** 0 without a collection, else 1 plus the variables, folders and requests created. */
  imported: number;
  total: number;
  failures: ImportFailure[];
  counts: ImportCounts;
  dryRun: boolean;
  collections: Collection[];
  folders: CollectionFolder[];
  requests: SavedRequest[];
  /** Always empty: environments come in through their own reader. */
  environments: Environment[];
}
