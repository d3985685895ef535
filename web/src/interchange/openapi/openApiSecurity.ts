// The document's security schemes as the authorisation of its requests. The
// secrets themselves are not in a description, so each scheme's secret is a
// reference to a secret collection variable of its own, filled in once.
import type { Auth, Variable } from "../../model/documents";
import { isRecord, member } from "../text";
import { exampleText } from "./exampleText";

const OAUTH_LEFT_OUT = "OAuth 2.0 is not imported yet.";
const OPEN_ID_LEFT_OUT = "OpenID Connect is not imported yet.";
const COOKIE_KEY_LEFT_OUT = "API keys sent in cookies are not imported.";
const SCHEME_LEFT_OUT = "This auth type is not imported.";

const set = { hasValue: true, secretEdit: "set" } as const;

type SchemeReading = { ok: true; auth: Auth; variables: Variable[] } | { ok: false; reason: string };

/** A variable key made from a scheme's name: letters, digits, "_", "." and "-", starting with a letter or "_". */
function variableKey(name: string): string {
  const cleaned = name.replace(/[^A-Za-z0-9_.-]/g, "_").slice(0, 120);
  return /^[A-Za-z_]/.test(cleaned) ? cleaned : `_${cleaned}`;
}

function secretVariable(key: string): Variable {
  return { key, value: "", enabled: true, secret: true, hasValue: false, secretEdit: "set" };
}

function readScheme(name: string, scheme: unknown): SchemeReading {
  const type = exampleText(member(scheme, "type")).toLowerCase();
  const key = variableKey(name);
  const reference = `{{${key}}}`;
  if (type === "http") {
    const kind = exampleText(member(scheme, "scheme")).toLowerCase();
    if (kind === "bearer") {
      return { ok: true, auth: { type: "bearer", token: reference, ...set }, variables: [secretVariable(key)] };
    }
    if (kind === "basic") {
      const user = `${key}Username`;
      const password = `${key}Password`;
      return {
        ok: true,
        auth: { type: "basic", username: `{{${user}}}`, password: `{{${password}}}`, ...set },
        variables: [{ key: user, value: "", enabled: true, secret: false }, secretVariable(password)],
      };
    }
    return { ok: false, reason: SCHEME_LEFT_OUT };
  }
  if (type === "apikey") {
    const place = exampleText(member(scheme, "in")).toLowerCase();
    if (place === "cookie") return { ok: false, reason: COOKIE_KEY_LEFT_OUT };
    const auth: Auth = {
      type: "apikey",
      key: exampleText(member(scheme, "name")),
      value: reference,
      in: place === "query" ? "query" : "header",
      ...set,
    };
    return { ok: true, auth, variables: [secretVariable(key)] };
  }
  if (type === "oauth2") return { ok: false, reason: OAUTH_LEFT_OUT };
  if (type === "openidconnect") return { ok: false, reason: OPEN_ID_LEFT_OUT };
  return { ok: false, reason: SCHEME_LEFT_OUT };
}

export interface SecuritySink {
  /** The variables a scheme needs, added once, when a request first uses it. */
  addVariables(variables: Variable[]): void;
  /** A scheme left out, reported once under its name. */
  leaveOut(name: string, reason: string): void;
}

/**
 * The authorisation of each operation, from its own `security` or else the
 * document's. Requests carry it themselves for now; once collections and
 * folders hold an authorisation that requests inherit, the document's
 * security belongs on the collection, and this is the one place to change.
 */
export class SecuritySchemes {
  private readonly readings = new Map<string, SchemeReading>();
  private readonly used = new Set<string>();

  constructor(
    private readonly document: Record<string, unknown>,
    private readonly sink: SecuritySink,
  ) {
    const schemes = member(member(document, "components"), "securitySchemes");
    if (isRecord(schemes))
      for (const [name, scheme] of Object.entries(schemes)) this.readings.set(name, readScheme(name, scheme));
  }

  authFor(operation: Record<string, unknown>): Auth {
    const security = Object.hasOwn(operation, "security") ? operation.security : member(this.document, "security");
    if (!Array.isArray(security)) return { type: "none" };
    for (const requirement of security) {
      // An empty requirement makes the authorisation optional: send none.
      if (!isRecord(requirement)) continue;
      const names = Object.keys(requirement);
      if (names.length === 0) return { type: "none" };
      for (const name of names) {
        const auth = this.use(name);
        if (auth) return auth;
      }
    }
    return { type: "none" };
  }

  private use(name: string): Auth | null {
    const reading = this.readings.get(name);
    if (!reading) return null;
    const first = !this.used.has(name);
    this.used.add(name);
    if (!reading.ok) {
      if (first) this.sink.leaveOut(name, reading.reason);
      return null;
    }
    if (first) this.sink.addVariables(reading.variables);
    return { ...reading.auth };
  }
}
