// What the readers of outside files give: a collection import with what it
// created and left out, a cURL command's request fields, an environment file.
import type { RequestSettings } from "./transport";
import type {
  Auth,
  Collection,
  CollectionFolder,
  Environment,
  HistoryEntry,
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
  environments: number;
  /** Recorded responses brought into the history. */
  history: number;
  /** Keys of secret variables, then names of requests that carry an authorisation secret. */
  secrets: string[];
  collections: string[];
}

export type ImportFormat = "postman" | "curl" | "openapi" | "har" | "insomnia";

export interface ImportOptions {
  /** HAR: keep the recorded cookies as headers; they are left out otherwise. */
  includeCookies?: boolean;
}

export interface ImportResult {
  format: ImportFormat;
  /** What was read, as the dialog names it: "OpenAPI 3.0.3 · 42 operations". */
  label: string;
  /** 0 without a collection, else the collections plus their variables, folders and requests, and the environments. */
  imported: number;
  total: number;
  failures: ImportFailure[];
  counts: ImportCounts;
  dryRun: boolean;
  collections: Collection[];
  folders: CollectionFolder[];
  requests: SavedRequest[];
  environments: Environment[];
  /** Newest first. */
  history: HistoryEntry[];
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
  /** How it is sent, from the command's certificate, time-out and version options. */
  settings?: RequestSettings;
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
