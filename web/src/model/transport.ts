// How requests reach their servers: the workspace's transport settings (one
// document of kind "settings", its secrets sealed by the core) and a
// request's own choices over them.

/** A request's own answer to a workspace setting: the workspace's, or its own. */
export type Choice = "inherit" | "on" | "off";
export type HttpVersionChoice = "auto" | "1.1" | "2" | "2-prior-knowledge";
export type ProxyMode = "environment" | "none" | "custom";

/** A certificate named by files, as a cURL command names it; read by the core when the request is sent. */
export interface FileCertificate {
  type: "pem" | "pkcs12";
  /** The certificate, or the PKCS#12 bundle. */
  certificateFile: string;
  /** A PEM key of its own file; absent when the certificate's file holds it. */
  keyFile?: string;
  /** Sealed by the core. */
  passphrase?: string;
}

/** A request's settings; every member left out reads as the workspace's. */
export interface RequestSettings {
  verify?: Choice;
  followRedirects?: Choice;
  maxRedirects?: number;
  /** 0: none. */
  timeoutMs?: number;
  /** 0: none. */
  connectTimeoutMs?: number;
  httpVersion?: HttpVersionChoice;
  proxy?: "inherit" | "none";
  cookies?: Choice;
  /** A CA file trusted besides the workspace's, as a cURL command names one. */
  caFile?: string;
  clientCertificate?: FileCertificate;
}

export interface ProxySettings {
  mode: ProxyMode;
  /** For "custom": scheme, host and port. */
  url: string;
  username: string;
  /** Sealed by the core. */
  password: string;
  /** Hosts never proxied, separated by commas. */
  bypass: string;
}

/** A CA certificate added in Settings, kept as its PEM text. */
export interface AddedCa {
  id: string;
  /** The file it came from, to show. */
  name: string;
  pem: string;
}

/** A client certificate offered to one host (and port), kept as the files' contents. */
export interface ClientCertificateEntry {
  id: string;
  host: string;
  /** Empty: every port. */
  port: string;
  kind: "pem" | "pkcs12";
  /** PEM text. */
  certificate: string;
  certificateName: string;
  /** PEM text of the key; sealed by the core. */
  key: string;
  keyName: string;
  /** Base64 of the PKCS#12 file; sealed by the core. */
  pkcs12: string;
  pkcs12Name: string;
  /** Sealed by the core. */
  passphrase: string;
}

export const TRANSPORT_SETTINGS_ID = "transport";

export interface TransportSettings {
  id: typeof TRANSPORT_SETTINGS_ID;
  verify: boolean;
  /** 0: none. */
  timeoutMs: number;
  /** 0: none. */
  connectTimeoutMs: number;
  followRedirects: boolean;
  maxRedirects: number;
  cookies: boolean;
  proxy: ProxySettings;
  caCertificates: AddedCa[];
  clientCertificates: ClientCertificateEntry[];
  /** The most decoded megabytes of a response kept; a compressed bomb stops there. */
  streamedLimitMb: number;
}

export const MAX_REDIRECTS_ALLOWED = 1000;
/** A tebibyte, as the core allows. */
export const MOST_STREAMED_LIMIT_MB = 1_048_576;
/** A day: the longest time-out anyone means. */
export const LONGEST_TIMEOUT_MS = 24 * 60 * 60 * 1000;

export const DEFAULT_TRANSPORT: TransportSettings = {
  id: TRANSPORT_SETTINGS_ID,
  verify: true,
  timeoutMs: 300_000,
  connectTimeoutMs: 30_000,
  followRedirects: true,
  maxRedirects: 10,
  cookies: true,
  proxy: { mode: "environment", url: "", username: "", password: "", bypass: "" },
  caCertificates: [],
  clientCertificates: [],
  streamedLimitMb: 4096,
};

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function count(value: unknown, fallback: number, most: number): number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= most ? value : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function addedCaOf(value: unknown): AddedCa | null {
  if (!isRecord(value) || text(value.pem) === "") return null;
  return { id: text(value.id), name: text(value.name), pem: text(value.pem) };
}

function clientCertificateOf(value: unknown): ClientCertificateEntry | null {
  if (!isRecord(value) || text(value.host) === "") return null;
  return {
    id: text(value.id),
    host: text(value.host),
    port: text(value.port),
    kind: value.kind === "pkcs12" ? "pkcs12" : "pem",
    certificate: text(value.certificate),
    certificateName: text(value.certificateName),
    key: text(value.key),
    keyName: text(value.keyName),
    pkcs12: text(value.pkcs12),
    pkcs12Name: text(value.pkcs12Name),
    passphrase: text(value.passphrase),
  };
}

/**
 * The settings as stored; a workspace saved before there were any, or a
 * member that cannot be read, reads as the defaults.
 */
export function transportSettingsOf(stored: unknown): TransportSettings {
  if (!isRecord(stored)) return DEFAULT_TRANSPORT;
  const proxy = isRecord(stored.proxy) ? stored.proxy : {};
  const mode = proxy.mode === "none" || proxy.mode === "custom" ? proxy.mode : "environment";
  const list = <T>(value: unknown, read: (entry: unknown) => T | null): T[] =>
    Array.isArray(value) ? value.map(read).filter((entry): entry is T => entry !== null) : [];
  return {
    id: TRANSPORT_SETTINGS_ID,
    verify: flag(stored.verify, DEFAULT_TRANSPORT.verify),
    timeoutMs: count(stored.timeoutMs, DEFAULT_TRANSPORT.timeoutMs, LONGEST_TIMEOUT_MS),
    connectTimeoutMs: count(stored.connectTimeoutMs, DEFAULT_TRANSPORT.connectTimeoutMs, LONGEST_TIMEOUT_MS),
    followRedirects: flag(stored.followRedirects, DEFAULT_TRANSPORT.followRedirects),
    maxRedirects: count(stored.maxRedirects, DEFAULT_TRANSPORT.maxRedirects, MAX_REDIRECTS_ALLOWED),
    cookies: flag(stored.cookies, DEFAULT_TRANSPORT.cookies),
    proxy: {
      mode,
      url: text(proxy.url),
      username: text(proxy.username),
      password: text(proxy.password),
      bypass: text(proxy.bypass),
    },
    caCertificates: list(stored.caCertificates, addedCaOf),
    clientCertificates: list(stored.clientCertificates, clientCertificateOf),
    streamedLimitMb: Math.max(
      1,
      count(stored.streamedLimitMb, DEFAULT_TRANSPORT.streamedLimitMb, MOST_STREAMED_LIMIT_MB),
    ),
  };
}
