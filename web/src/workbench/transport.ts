// The transport record a send carries: the workspace's settings, with the
// request's own choices over them.
import type { ClientCertificateRecord, Material, TransportRecord } from "../model/bridgeRecords";
import type { Choice, ClientCertificateEntry, RequestSettings, TransportSettings } from "../model/transport";

function chosen(choice: Choice | undefined, workspace: boolean): boolean {
  if (choice === "on") return true;
  if (choice === "off") return false;
  return workspace;
}

function entryRecord(entry: ClientCertificateEntry): ClientCertificateRecord {
  const record: ClientCertificateRecord = { host: entry.host.trim(), passphrase: entry.passphrase };
  if (entry.port.trim() !== "") record.port = entry.port.trim();
  if (entry.kind === "pkcs12") record.pkcs12 = { base64: entry.pkcs12 };
  else {
    record.certificate = { pem: entry.certificate };
    if (entry.key !== "") record.key = { pem: entry.key };
  }
  return record;
}

/** The request's own certificate files, offered to its own host only. */
function fileCertificate(settings: RequestSettings, host: string): ClientCertificateRecord | null {
  const certificate = settings.clientCertificate;
  if (!certificate || certificate.certificateFile.trim() === "" || host === "") return null;
  const record: ClientCertificateRecord = { host, passphrase: certificate.passphrase ?? "" };
  if (certificate.type === "pkcs12") record.pkcs12 = { file: certificate.certificateFile };
  else {
    record.certificate = { file: certificate.certificateFile };
    if (certificate.keyFile) record.key = { file: certificate.keyFile };
  }
  return record;
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname.replace(/^\[|\]$/g, "");
  } catch {
    return "";
  }
}

export function transportRecordOf(
  settings: RequestSettings | undefined,
  workspace: TransportSettings,
  url: string,
): TransportRecord {
  const own = settings ?? {};
  const caCertificates: Material[] = workspace.caCertificates.map((ca) => ({ pem: ca.pem }));
  if (own.caFile && own.caFile.trim() !== "") caCertificates.push({ file: own.caFile.trim() });
  const clientCertificates = workspace.clientCertificates.filter((entry) => entry.host.trim() !== "").map(entryRecord);
  // The request's own comes first: the first certificate matching a host is the one offered.
  const fromFiles = fileCertificate(own, hostOf(url));
  if (fromFiles) clientCertificates.unshift(fromFiles);
  return {
    verify: chosen(own.verify, workspace.verify),
    timeoutMs: own.timeoutMs ?? workspace.timeoutMs,
    connectTimeoutMs: own.connectTimeoutMs ?? workspace.connectTimeoutMs,
    followRedirects: chosen(own.followRedirects, workspace.followRedirects),
    maxRedirects: own.maxRedirects ?? workspace.maxRedirects,
    httpVersion: own.httpVersion ?? "auto",
    proxy: own.proxy === "none" ? { mode: "none", url: "", username: "", password: "", bypass: "" } : workspace.proxy,
    cookies: chosen(own.cookies, workspace.cookies),
    caCertificates,
    clientCertificates,
    streamedLimitMb: Math.max(1, workspace.streamedLimitMb),
  };
}
