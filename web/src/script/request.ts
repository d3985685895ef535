// pm.request: the request a script reads and, before the send, changes; what
// it holds at the end is what the core goes on with.
import { formRows, isFormLike, withFormRows } from "../model/body";
import type { BodyMode, GraphqlParts, KeyValueRow, RequestBody } from "../model/documents";
import { graphqlPartsOf } from "../model/graphql";
import { encodeFormRows } from "../model/formCodec";
import type { JobRequest } from "../model/scriptJob";
import { type Property, PropertyList } from "./propertyList";
import { Url } from "./url";

function listOfRows(rows: readonly KeyValueRow[], caseless: boolean): PropertyList {
  return new PropertyList(
    rows.map((row) => {
      const item: Property = { key: row.key, value: row.value };
      if (!row.enabled) item.disabled = true;
      if (row.description !== undefined) item.description = row.description;
      return item;
    }),
    caseless,
  );
}

function rowsOfList(list: PropertyList): KeyValueRow[] {
  return list.all().map((item) => {
    const row: KeyValueRow = { key: item.key, value: item.value, enabled: !item.disabled };
    if (item.description !== undefined) row.description = item.description;
    return row;
  });
}

type ViewMode = "none" | "raw" | "urlencoded" | "formdata" | "file" | "graphql";

const VIEW_OF: Record<BodyMode, ViewMode> = {
  none: "none",
  json: "raw",
  raw: "raw",
  urlencoded: "urlencoded",
  form: "formdata",
  file: "file",
  graphql: "graphql",
};

/** pm.request.body, in the terms collections use (raw, urlencoded, formdata). */
export class BodyView {
  private kind: BodyMode;
  private text: string;
  private readonly rows: PropertyList;
  private readonly parts: GraphqlParts;

  constructor(body: RequestBody) {
    this.kind = body.mode;
    this.text = isFormLike(body.mode) ? "" : body.content;
    this.rows = listOfRows(isFormLike(body.mode) ? formRows(body) : [], false);
    this.parts = { ...graphqlPartsOf(body) };
  }

  /** A GraphQL body as collections write it: the query and the variables' text. */
  get graphql(): { query: string; variables: string } | undefined {
    return this.kind === "graphql" ? { query: this.text, variables: this.parts.variables } : undefined;
  }

  get mode(): ViewMode {
    return VIEW_OF[this.kind];
  }

  set mode(mode: unknown) {
    if (mode === "formdata") this.kind = "form";
    else if (mode === "urlencoded") this.kind = "urlencoded";
    else if (mode === "raw") this.kind = this.kind === "json" ? "json" : "raw";
    else if (mode === "none" || mode === undefined) this.kind = "none";
  }

  get raw(): string {
    return this.kind === "json" || this.kind === "raw" ? this.text : "";
  }

  set raw(text: unknown) {
    this.text = String(text ?? "");
    if (this.kind !== "json") this.kind = "raw";
  }

  get urlencoded(): PropertyList {
    return this.rows;
  }

  get formdata(): PropertyList {
    return this.rows;
  }

  get options(): { raw: { language: string } } {
    return { raw: { language: this.kind === "json" ? "json" : "text" } };
  }

  isEmpty(): boolean {
    return this.toString() === "";
  }

  update(body: unknown): void {
    if (typeof body === "string") {
      this.raw = body;
      return;
    }
    if (typeof body !== "object" || body === null) return;
    const given = body as Record<string, unknown>;
    if (given.mode !== undefined) this.mode = given.mode;
    if (given.raw !== undefined) this.raw = given.raw;
    const rows = given.urlencoded ?? given.formdata;
    if (rows !== undefined) this.rows.repopulate(rows);
  }

  toString(): string {
    if (this.kind === "none") return "";
    return isFormLike(this.kind) ? encodeFormRows(rowsOfList(this.rows)) : this.text;
  }

  toJSON(): Record<string, unknown> {
    return { mode: this.mode, raw: this.raw, urlencoded: this.rows.all(), formdata: this.rows.all() };
  }

  record(): RequestBody {
    if (isFormLike(this.kind)) return withFormRows(this.kind, rowsOfList(this.rows));
    if (this.kind === "none") return { mode: "none", content: "" };
    if (this.kind === "graphql") return { mode: "graphql", content: this.text, graphql: { ...this.parts } };
    return { mode: this.kind, content: this.text };
  }
}

export class RequestView {
  method: string;
  readonly headers: PropertyList;
  readonly body: BodyView;
  private address: Url;

  constructor(
    request: JobRequest,
    readonly name: string,
    readonly id: string,
  ) {
    this.method = request.method;
    this.address = new Url(request.url);
    this.headers = listOfRows(request.headers, true);
    this.body = new BodyView(request.body);
  }

  get url(): Url {
    return this.address;
  }

  set url(url: unknown) {
    this.address = url instanceof Url ? url : new Url(url);
  }

  addHeader(header: unknown): void {
    this.headers.add(header);
  }

  upsertHeader(header: unknown): void {
    this.headers.upsert(header);
  }

  removeHeader(name: unknown): void {
    this.headers.remove(String(name));
  }

  getHeaders(options?: { enabled?: boolean; ignoreCase?: boolean }): Record<string, string> {
    return this.headers.toObject(options?.enabled === true, options?.ignoreCase !== true);
  }

  addQueryParams(params: unknown): void {
    this.address.addQueryParams(params);
  }

  removeQueryParams(params: unknown): void {
    this.address.removeQueryParams(params);
  }

  toJSON(): Record<string, unknown> {
    return {
      name: this.name,
      method: this.method,
      url: this.address.toString(),
      headers: this.headers.all(),
      body: this.body.toJSON(),
    };
  }

  record(): JobRequest {
    return {
      method: String(this.method),
      url: this.address.toString(),
      headers: rowsOfList(this.headers),
      body: this.body.record(),
    };
  }
}
