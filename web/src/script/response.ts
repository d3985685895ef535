// pm.response (and what pm.sendRequest hands back): status, headers, timing,
// size and the body as text or JSON.
import type { Header } from "../model/bridgeRecords";
import type { JobResponse } from "../model/scriptJob";
import { atob, bytesOfBinary, decodeUtf8 } from "./platform/text";
import { PropertyList } from "./propertyList";

const REASONS: Record<number, string> = {
  100: "Continue",
  101: "Switching Protocols",
  200: "OK",
  201: "Created",
  202: "Accepted",
  203: "Non-Authoritative Information",
  204: "No Content",
  205: "Reset Content",
  206: "Partial Content",
  301: "Moved Permanently",
  302: "Found",
  303: "See Other",
  304: "Not Modified",
  307: "Temporary Redirect",
  308: "Permanent Redirect",
  400: "Bad Request",
  401: "Unauthorized",
  402: "Payment Required",
  403: "Forbidden",
  404: "Not Found",
  405: "Method Not Allowed",
  406: "Not Acceptable",
  408: "Request Timeout",
  409: "Conflict",
  410: "Gone",
  411: "Length Required",
  412: "Precondition Failed",
  413: "Payload Too Large",
  414: "URI Too Long",
  415: "Unsupported Media Type",
  418: "I'm a teapot",
  422: "Unprocessable Entity",
  425: "Too Early",
  428: "Precondition Required",
  429: "Too Many Requests",
  431: "Request Header Fields Too Large",
  500: "Internal Server Error",
  501: "Not Implemented",
  502: "Bad Gateway",
  503: "Service Unavailable",
  504: "Gateway Timeout",
  505: "HTTP Version Not Supported",
};

export function reasonPhrase(status: number): string {
  return REASONS[status] ?? "";
}

export interface Cookie {
  name: string;
  value: string;
}

function cookiesOf(headers: readonly Header[]): PropertyList {
  const cookies = headers
    .filter((header) => header.name.toLowerCase() === "set-cookie")
    .map((header) => {
      const pair = header.value.split(";", 1)[0] ?? "";
      const equals = pair.indexOf("=");
      return equals < 0
        ? { key: "", value: pair.trim() }
        : { key: pair.slice(0, equals).trim(), value: pair.slice(equals + 1).trim() };
    });
  return new PropertyList(cookies, false);
}

export class ResponseView {
  readonly code: number;
  readonly status: string;
  readonly headers: PropertyList;
  readonly cookies: PropertyList;
  readonly responseTime: number;
  readonly responseSize: number;
  private decoded: string | undefined;

  constructor(
    private readonly data: JobResponse,
    private readonly expect: (value: unknown) => { to: unknown },
  ) {
    this.code = data.status;
    this.status = reasonPhrase(data.status);
    this.headers = new PropertyList(
      data.headers.map((header) => ({ key: header.name, value: header.value })),
      true,
    );
    this.cookies = cookiesOf(data.headers);
    this.responseTime = Math.round(data.durationMs);
    this.responseSize = data.sizeBytes;
  }

  /** The assertions of pm.response.to.have… and pm.response.to.be…. */
  get to(): unknown {
    return this.expect(this).to;
  }

  reason(): string {
    return this.status;
  }

  text(): string {
    if (this.decoded === undefined) {
      this.decoded = this.data.encoding === "base64" ? decodeUtf8(bytesOfBinary(atob(this.data.body))) : this.data.body;
    }
    return this.decoded;
  }

  json(): unknown {
    return JSON.parse(this.text());
  }

  toJSON(): Record<string, unknown> {
    return {
      code: this.code,
      status: this.status,
      headers: this.headers.all(),
      responseTime: this.responseTime,
      responseSize: this.responseSize,
      body: this.text(),
    };
  }
}
