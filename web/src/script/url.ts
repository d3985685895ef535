// pm.request.url: the address in parts, as typed (references and escapes left
// in place). An address the script did not change is written back exactly.
import { PropertyList } from "./propertyList";

interface Parts {
  protocol?: string;
  auth?: string;
  host: string[];
  port?: string;
  path: string[];
  query: PropertyList;
  hash?: string;
}

function parseQuery(text: string): PropertyList {
  const items = text === "" ? [] : text.split("&");
  return new PropertyList(
    items.map((item) => {
      const equals = item.indexOf("=");
      return equals < 0 ? { key: item, value: "" } : { key: item.slice(0, equals), value: item.slice(equals + 1) };
    }),
    false,
  );
}

function parse(text: string): Parts {
  let rest = text.trim();
  let hash: string | undefined;
  const hashAt = rest.indexOf("#");
  if (hashAt >= 0) [rest, hash] = [rest.slice(0, hashAt), rest.slice(hashAt + 1)];
  let query = "";
  const queryAt = rest.indexOf("?");
  if (queryAt >= 0) [rest, query] = [rest.slice(0, queryAt), rest.slice(queryAt + 1)];
  let protocol: string | undefined;
  const scheme = /^([A-Za-z][A-Za-z0-9+.-]*):\/\//.exec(rest);
  if (scheme) [protocol, rest] = [scheme[1], rest.slice(scheme[0].length)];
  const slash = rest.indexOf("/");
  let authority = slash < 0 ? rest : rest.slice(0, slash);
  const path = slash < 0 ? [] : rest.slice(slash + 1).split("/");
  let auth: string | undefined;
  const at = authority.lastIndexOf("@");
  if (at >= 0) [auth, authority] = [authority.slice(0, at), authority.slice(at + 1)];
  let port: string | undefined;
  const portMatch = /:(\d*|\{\{[^{}]+\}\})$/.exec(authority);
  if (portMatch && !authority.endsWith("]")) {
    port = portMatch[1];
    authority = authority.slice(0, portMatch.index);
  }
  const parts: Parts = { host: authority === "" ? [] : authority.split("."), path, query: parseQuery(query) };
  if (protocol !== undefined) parts.protocol = protocol;
  if (auth !== undefined) parts.auth = auth;
  if (port !== undefined) parts.port = port;
  if (hash !== undefined) parts.hash = hash;
  return parts;
}

function queryText(query: PropertyList): string {
  return query
    .filter((item) => !item.disabled)
    .map((item) => (item.value === "" ? item.key : `${item.key}=${item.value}`))
    .join("&");
}

export class Url {
  protocol?: string;
  auth?: string;
  host: string[] = [];
  port?: string;
  path: string[] = [];
  query = new PropertyList([], false);
  hash?: string;
  private original = "";
  private originalForm = "";

  constructor(text: unknown) {
    this.update(text);
  }

  update(text: unknown): void {
    this.original = String(text ?? "");
    const parts = parse(this.original);
    this.protocol = parts.protocol;
    this.auth = parts.auth;
    this.host = parts.host;
    this.port = parts.port;
    this.path = parts.path;
    this.query = parts.query;
    this.hash = parts.hash;
    this.originalForm = this.assemble();
  }

  private assemble(): string {
    const host = this.getRemote();
    const scheme = this.protocol ? `${this.protocol}://` : "";
    const auth = this.auth !== undefined ? `${this.auth}@` : "";
    const query = queryText(this.query);
    const hash = this.hash !== undefined ? `#${this.hash}` : "";
    return `${scheme}${auth}${host}${this.path.length > 0 ? `/${this.path.join("/")}` : ""}${query ? `?${query}` : ""}${hash}`;
  }

  toString(): string {
    const now = this.assemble();
    return now === this.originalForm ? this.original : now;
  }

  toJSON(): string {
    return this.toString();
  }

  getHost(): string {
    return this.host.join(".");
  }

  getRemote(): string {
    return this.port !== undefined ? `${this.getHost()}:${this.port}` : this.getHost();
  }

  getPath(): string {
    return `/${this.path.join("/")}`;
  }

  getQueryString(): string {
    return queryText(this.query);
  }

  getPathWithQuery(): string {
    const query = this.getQueryString();
    return query ? `${this.getPath()}?${query}` : this.getPath();
  }

  addQueryParams(params: unknown): void {
    if (typeof params === "string") this.query.populate(parseQuery(params.replace(/^\?/, "")).all());
    else if (Array.isArray(params)) this.query.populate(params);
    else if (typeof params === "object" && params !== null) this.query.add(params);
  }

  removeQueryParams(params: unknown): void {
    const list = Array.isArray(params) ? params : [params];
    for (const param of list) {
      const key = typeof param === "object" && param !== null ? (param as { key?: unknown }).key : param;
      this.query.remove(String(key));
    }
  }
}
