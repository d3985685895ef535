// The authorisation of a cURL command: -u with the scheme --basic, --digest,
// --ntlm or --aws-sigv4 names, --oauth2-bearer, or an Authorization header.
import { importedSecret } from "../../model/authParts";
import type { Auth, KeyValueRow } from "../../model/documents";
import type { Collected } from "./walk";

const imported = { hasValue: true, secretEdit: "set" } as const;

function basicAuth(username: string, password: string): Auth {
  return { type: "basic", username, password, ...imported };
}

function bearerAuth(token: string): Auth {
  return { type: "bearer", token, ...imported };
}

/** Basic credentials from a header value; text that does not decode becomes the password as written. */
function basicFromHeader(encoded: string): Auth {
  let decoded: string;
  try {
    decoded = atob(encoded);
  } catch {
    return basicAuth("", encoded);
  }
  const at = decoded.indexOf(":");
  return at < 0 ? basicAuth("", encoded) : basicAuth(decoded.slice(0, at), decoded.slice(at + 1));
}

/**
 * Takes the authorisation out of the header rows. An Authorization header
 * wins over -u and --oauth2-bearer, as curl sends the header given in place of
 * its own; the first such header counts and later ones are dropped.
 */
export function authFromHeaders(headers: readonly KeyValueRow[], given: Auth): { auth: Auth; headers: KeyValueRow[] } {
  let fromHeader: Auth | null = null;
  const kept: KeyValueRow[] = [];
  for (const header of headers) {
    if (header.key.toLowerCase() !== "authorization") {
      kept.push(header);
      continue;
    }
    if (fromHeader) continue;
    const value = header.value;
    const scheme = value.slice(0, 7).toLowerCase();
    if (scheme === "bearer ") fromHeader = bearerAuth(value.slice(7).trim());
    else if (scheme.startsWith("basic ")) fromHeader = basicFromHeader(value.slice(6).trim());
    else kept.push(header);
  }
  return { auth: fromHeader ?? given, headers: kept };
}

function split(text: string, separator: string): [string, string] {
  const at = text.indexOf(separator);
  return at < 0 ? [text, ""] : [text.slice(0, at), text.slice(at + 1)];
}

/**
 * The authorisation -u and its scheme give. AWS signing takes the access and
 * secret key from -u and its region and service from --aws-sigv4
 * ("aws:amz:region:service"); a session token sent as its header becomes part
 * of it, so it is signed with the rest.
 */
export function givenAuth(collected: Collected, headers: KeyValueRow[]): { auth: Auth; headers: KeyValueRow[] } {
  if (collected.user === null) {
    return { auth: collected.bearer !== null ? bearerAuth(collected.bearer) : { type: "none" }, headers };
  }
  const [username, password] = split(collected.user, ":");
  if (collected.awsSigv4 !== null) {
    const [, , region = "", service = ""] = collected.awsSigv4.split(":");
    const isToken = (row: KeyValueRow) => row.key.toLowerCase() === "x-amz-security-token";
    const token = headers.find(isToken)?.value ?? "";
    return {
      auth: {
        type: "awsv4",
        accessKey: username,
        secretKey: importedSecret(password),
        sessionToken: importedSecret(token),
        region,
        service,
      },
      headers: headers.filter((row) => !isToken(row)),
    };
  }
  if (collected.authScheme === "digest") return { auth: { type: "digest", username, password, ...imported }, headers };
  if (collected.authScheme === "ntlm") {
    // curl takes a domain written before the user name: DOMAIN\user.
    const slash = username.indexOf("\\");
    const domain = slash < 0 ? "" : username.slice(0, slash);
    const user = slash < 0 ? username : username.slice(slash + 1);
    return { auth: { type: "ntlm", username: user, password, domain, ...imported }, headers };
  }
  return { auth: basicAuth(username, password), headers };
}
