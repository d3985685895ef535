// The options of a cURL command that say how it reaches its server, carried
// into the request's settings: certificates, time-outs, redirects and the
// HTTP version.
import type { FileCertificate, RequestSettings } from "../../model/transport";
import { LONGEST_TIMEOUT_MS, MAX_REDIRECTS_ALLOWED } from "../../model/transport";

/** "file:passphrase" as the tool reads --cert: a colon escaped with "\\" is part of the name. */
export function certificateArgument(value: string): { file: string; passphrase?: string } {
  let file = "";
  for (let i = 0; i < value.length; i++) {
    const c = value.charAt(i);
    if (c === "\\" && value.charAt(i + 1) === ":") {
      file += ":";
      i++;
    } else if (c === ":" && !(i === 1 && /^[A-Za-z]$/.test(value.charAt(0)))) {
      return { file, passphrase: value.slice(i + 1) };
    } else {
      file += c;
    }
  }
  return { file };
}

/** Seconds as the tool takes them (a decimal is allowed), in whole milliseconds; null when unreadable. */
function millisecondsOf(value: string): number | null {
  const seconds = Number(value);
  if (value.trim() === "" || !Number.isFinite(seconds) || seconds < 0) return null;
  return Math.min(Math.round(seconds * 1000), LONGEST_TIMEOUT_MS);
}

function certificateOf(settings: RequestSettings): FileCertificate {
  return settings.clientCertificate ?? { type: "pem", certificateFile: "" };
}

/** Applies one option to the settings; false when its value cannot be read. */
export function takeTransport(settings: RequestSettings, option: string, value: string): boolean {
  switch (option) {
    case "--insecure":
      settings.verify = "off";
      return true;
    case "--cacert":
      settings.caFile = value;
      return true;
    case "--cert": {
      const { file, passphrase } = certificateArgument(value);
      settings.clientCertificate = {
        ...certificateOf(settings),
        certificateFile: file,
        ...(passphrase === undefined ? {} : { passphrase }),
      };
      return true;
    }
    case "--key":
      settings.clientCertificate = { ...certificateOf(settings), keyFile: value };
      return true;
    case "--pass":
      settings.clientCertificate = { ...certificateOf(settings), passphrase: value };
      return true;
    case "--cert-type": {
      const type = value.toUpperCase();
      if (type !== "PEM" && type !== "P12") return false;
      settings.clientCertificate = { ...certificateOf(settings), type: type === "P12" ? "pkcs12" : "pem" };
      return true;
    }
    case "--max-time":
    case "--connect-timeout": {
      const ms = millisecondsOf(value);
      if (ms === null) return false;
      if (option === "--max-time") settings.timeoutMs = ms;
      else settings.connectTimeoutMs = ms;
      return true;
    }
    case "--max-redirs": {
      const count = Number(value);
      if (!Number.isInteger(count)) return false;
      // -1 is the tool's "no limit": the most allowed here.
      settings.maxRedirects = count < 0 ? MAX_REDIRECTS_ALLOWED : Math.min(count, MAX_REDIRECTS_ALLOWED);
      return true;
    }
    case "--http1.1":
      settings.httpVersion = "1.1";
      return true;
    case "--http2":
      settings.httpVersion = "2";
      return true;
    case "--http2-prior-knowledge":
      settings.httpVersion = "2-prior-knowledge";
      return true;
    default:
      return false;
  }
}
