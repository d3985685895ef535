// What the readers of outside files give: a collection import with what it
// created and left out, a cURL command's request fields, an environment file.
import type {
  Auth,
  Collection,
  CollectionFolder,
  Environment,
  KeyValueRow,
  RequestBody,
  SavedRequest,
  Variable,
} from "./documents";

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

export interface CurlRequest {
  ok: true;
  method: string;
  url: string;
  params: KeyValueRow[];
  headers: KeyValueRow[];
  body: RequestBody;
  auth: Auth;
  ignored: string[];
  warnings: string[];
}

export interface CurlFailure {
  ok: false;
  message: string;
}

export type CurlImport = CurlRequest | CurlFailure;

export interface EnvironmentFile {
  name: string;
  variables: Variable[];
}
