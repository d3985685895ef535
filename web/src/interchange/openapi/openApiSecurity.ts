// The document's security schemes as authorisation: the document's own
// requirement on the collection, which every operation inherits, and an
// operation's own requirement on that request when it differs. The secrets
// themselves are not in a description, so each scheme's secret is a
// reference to a secret collection variable of its own, filled in once.
import { importedSecret } from "../../model/authParts";
import type { Auth, OAuth2Auth, OAuth2Grant, Variable } from "../../model/documents";
import { freshOAuth2 } from "../../workbench/drafts";
import { isRecord, member } from "../text";
import { exampleText } from "./exampleText";

const OPEN_ID_LEFT_OUT = "OpenID Connect is not imported: its settings are fetched from a server.";
const OAUTH_NO_FLOW = "This OAuth 2.0 scheme names no flow that can be used.";
const COOKIE_KEY_LEFT_OUT = "API keys sent in cookies are not imported.";
const SCHEME_LEFT_OUT = "This auth type is not imported.";

const set = { hasValue: true, secretEdit: "set" } as const;

/** A scheme read once; OAuth 2.0 waits for the scopes each requirement names. */
type SchemeReading =
  { ok: true; auth: (scopes: readonly string[]) => Auth; variables: Variable[] } | { ok: false; reason: string };

/** A variable key made from a scheme's name: letters, digits, "_", "." and "-", starting with a letter or "_". */
function variableKey(name: string): string {
  const cleaned = name.replace(/[^A-Za-z0-9_.-]/g, "_").slice(0, 120);
  return /^[A-Za-z_]/.test(cleaned) ? cleaned : `_${cleaned}`;
}

function secretVariable(key: string): Variable {
  return { key, value: "", enabled: true, secret: true, hasValue: false, secretEdit: "set" };
}

function plainVariable(key: string): Variable {
  return { key, value: "", enabled: true, secret: false };
}

/** OpenAPI's flows, in the order they are preferred, with the grant each stands for. */
const FLOWS: ReadonlyArray<{ flow: string; grant: OAuth2Grant }> = [
  { flow: "authorizationCode", grant: "authorization_code" },
  { flow: "clientCredentials", grant: "client_credentials" },
  { flow: "password", grant: "password" },
  // The implicit grant is replaced by the code flow with PKCE at the same server.
  { flow: "implicit", grant: "authorization_code" },
];

function readOAuth2(key: string, scheme: unknown): SchemeReading {
  const flows = member(scheme, "flows");
  const chosen = FLOWS.find(({ flow }) => isRecord(member(flows, flow)));
  if (!chosen) return { ok: false, reason: OAUTH_NO_FLOW };
  const flow = member(flows, chosen.flow);
  const clientId = `${key}ClientId`;
  const clientSecret = `${key}ClientSecret`;
  const variables = [plainVariable(clientId), secretVariable(clientSecret)];
  if (chosen.grant === "password") variables.push(plainVariable(`${key}Username`), secretVariable(`${key}Password`));
  const auth = (scopes: readonly string[]): OAuth2Auth => ({
    ...freshOAuth2(),
    grantType: chosen.grant,
    authUrl: exampleText(member(flow, "authorizationUrl")),
    tokenUrl: exampleText(member(flow, "tokenUrl")),
    clientId: `{{${clientId}}}`,
    clientSecret: importedSecret(`{{${clientSecret}}}`),
    ...(chosen.grant === "password"
      ? { username: `{{${key}Username}}`, userPassword: importedSecret(`{{${key}Password}}`) }
      : {}),
    scope: scopes.join(" "),
  });
  return { ok: true, auth, variables };
}

function readScheme(name: string, scheme: unknown): SchemeReading {
  const type = exampleText(member(scheme, "type")).toLowerCase();
  const key = variableKey(name);
  const reference = `{{${key}}}`;
  if (type === "http") {
    const kind = exampleText(member(scheme, "scheme")).toLowerCase();
    if (kind === "bearer") {
      return { ok: true, auth: () => ({ type: "bearer", token: reference, ...set }), variables: [secretVariable(key)] };
    }
    if (kind === "basic" || kind === "digest") {
      const user = `${key}Username`;
      const password = `${key}Password`;
      return {
        ok: true,
        auth: () => ({ type: kind, username: `{{${user}}}`, password: `{{${password}}}`, ...set }),
        variables: [plainVariable(user), secretVariable(password)],
      };
    }
    return { ok: false, reason: SCHEME_LEFT_OUT };
  }
  if (type === "apikey") {
    const place = exampleText(member(scheme, "in")).toLowerCase();
    if (place === "cookie") return { ok: false, reason: COOKIE_KEY_LEFT_OUT };
    const auth = (): Auth => ({
      type: "apikey",
      key: exampleText(member(scheme, "name")),
      value: reference,
      in: place === "query" ? "query" : "header",
      ...set,
    });
    return { ok: true, auth, variables: [secretVariable(key)] };
  }
  if (type === "oauth2") return readOAuth2(key, scheme);
  if (type === "openidconnect") return { ok: false, reason: OPEN_ID_LEFT_OUT };
  return { ok: false, reason: SCHEME_LEFT_OUT };
}

export interface SecuritySink {
  /** The variables a scheme needs, added once, when it is first used. */
  addVariables(variables: Variable[]): void;
  /** A scheme left out, reported once under its name. */
  leaveOut(name: string, reason: string): void;
}

/** The scheme a requirement list picks: its name and the scopes asked for; none for optional or unusable security. */
interface Choice {
  name: string;
  scopes: string[];
}

export class SecuritySchemes {
  private readonly readings = new Map<string, SchemeReading>();
  private readonly used = new Set<string>();
  private chosenForDocument: { choice: Choice | null } | null = null;

  constructor(
    private readonly document: Record<string, unknown>,
    private readonly sink: SecuritySink,
  ) {
    const schemes = member(member(document, "components"), "securitySchemes");
    if (isRecord(schemes))
      for (const [name, scheme] of Object.entries(schemes)) this.readings.set(name, readScheme(name, scheme));
  }

  /** Chosen when first asked, so its variables come where the walk first needs them. */
  private get documentChoice(): Choice | null {
    this.chosenForDocument ??= { choice: this.choose(member(this.document, "security")) };
    return this.chosenForDocument.choice;
  }

  /** What the collection holds: the document's own requirement; null when it sets none. */
  collectionAuth(): Auth | null {
    return this.documentChoice ? this.authOf(this.documentChoice) : null;
  }

  /** An operation inherits unless it asks for something other than the document. */
  authFor(operation: Record<string, unknown>): Auth {
    if (!Object.hasOwn(operation, "security")) return { type: "inherit" };
    const choice = this.choose(operation.security);
    if (choice === null) return { type: "none" };
    const same =
      this.documentChoice !== null &&
      this.documentChoice.name === choice.name &&
      this.documentChoice.scopes.join(" ") === choice.scopes.join(" ");
    return same ? { type: "inherit" } : this.authOf(choice);
  }

  private choose(security: unknown): Choice | null {
    if (!Array.isArray(security)) return null;
    for (const requirement of security) {
      if (!isRecord(requirement)) continue;
      const names = Object.keys(requirement);
      // An empty requirement makes the authorisation optional: send none.
      if (names.length === 0) return null;
      for (const name of names) {
        const scopes = requirement[name];
        if (this.usable(name))
          return { name, scopes: Array.isArray(scopes) ? scopes.filter((s) => typeof s === "string") : [] };
      }
    }
    return null;
  }

  private usable(name: string): boolean {
    const reading = this.readings.get(name);
    if (!reading) return false;
    const first = !this.used.has(name);
    this.used.add(name);
    if (!reading.ok) {
      if (first) this.sink.leaveOut(name, reading.reason);
      return false;
    }
    if (first) this.sink.addVariables(reading.variables);
    return true;
  }

  private authOf(choice: Choice): Auth {
    const reading = this.readings.get(choice.name);
    return reading?.ok ? reading.auth(choice.scopes) : { type: "none" };
  }
}
