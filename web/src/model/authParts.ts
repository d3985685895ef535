// Reading an authorisation's secrets whatever its kind, and the secret record
// an import makes.
import type { Auth, SecretValue } from "./documents";

/** A secret brought in by an import: held, and to be stored. */
export function importedSecret(value: string): SecretValue {
  return { value, hasValue: value !== "", secretEdit: "set" };
}

/** The secret texts an authorisation holds, in a fixed order; empty ones left out. */
export function authSecrets(auth: Auth): string[] {
  const texts: (string | null)[] = [];
  switch (auth.type) {
    case "none":
    case "inherit":
      break;
    case "bearer":
      texts.push(auth.token);
      break;
    case "basic":
    case "digest":
    case "ntlm":
      texts.push(auth.password);
      break;
    case "apikey":
      texts.push(auth.value);
      break;
    case "awsv4":
      texts.push(auth.secretKey.value, auth.sessionToken.value);
      break;
    case "oauth2":
      texts.push(auth.clientSecret.value, auth.userPassword.value, auth.accessToken.value, auth.refreshToken.value);
      break;
  }
  return texts.filter((text): text is string => typeof text === "string" && text !== "");
}
