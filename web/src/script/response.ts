// pm.response (and what pm.sendRequest hands back): status, headers, timing,
// size and the body as text or JSON.
import type { Header } from "../model/bridgeRecords";
import { reasonPhrase } from "../model/statusReasons";
import type { JobResponse } from "../model/scriptJob";
import { atob, bytesOfBinary, decodeUtf8 } from "./platform/text";
import { PropertyList } from "./propertyList";

// Scripts compare these texts, so the few codes whose registered phrase was
// renamed keep the names scripts were written against.
const SCRIPT_NAMES: Record<number, string> = {
  413: "Payload Too Large",
  418: "I'm a teapot",
  422: "Unprocessable Entity",
};

export function scriptReasonPhrase(status: number): string {
  return SCRIPT_NAMES[status] ?? reasonPhrase(status);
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
    this.status = scriptReasonPhrase(data.status);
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
