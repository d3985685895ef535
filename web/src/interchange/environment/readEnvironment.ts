// Reads a Postman environment file: taken whole or not at all.
import type { Variable } from "../../model/documents";
import type { EnvironmentFile } from "../../model/importResult";
import { MAX_IMPORT_BYTES, VARIABLE_KEY, isReservedName } from "../collection/limits";
import { isRecord, member, readText, utf8ByteLength } from "../text";

export class EnvironmentFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "EnvironmentFileError";
  }
}

export const EnvironmentRefusal = {
  tooLarge: "Import is larger than 10 MB.",
  notEnvironment: "This file is not a Postman environment.",
  tooManyVariables: "An environment can have at most 100 variables.",
  duplicateKey: "Variable keys must be unique.",
} as const;

export const MAX_ENVIRONMENT_VARIABLES = 100;

/** Members that mark a collection or an API description rather than an environment. */
const FOREIGN_MEMBERS = ["item", "info", "openapi", "swagger"];

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function variableFrom(entry: Record<string, unknown>, key: string): Variable {
  const value = readText(member(entry, "value"));
  const secret = readText(member(entry, "type")).toLowerCase() === "secret";
  const variable: Variable = {
    key,
    value,
    enabled: member(entry, "enabled") !== false,
    secret,
  };
  // Only a secret has a stored value of its own to mark: a plain one shows its text.
  if (secret) {
    variable.hasValue = value !== "";
    variable.secretEdit = "set";
  }
  return variable;
}

/** The trimmed name and the variables, or an EnvironmentFileError with the reason. */
export function readEnvironmentFile(text: string): EnvironmentFile {
  if (utf8ByteLength(text) > MAX_IMPORT_BYTES) throw new EnvironmentFileError(EnvironmentRefusal.tooLarge);
  const trimmed = (text.startsWith("\uFEFF") ? text.slice(1) : text).trim();
  const document = trimmed === "" ? undefined : parsed(trimmed);
  const notEnvironment = () => new EnvironmentFileError(EnvironmentRefusal.notEnvironment);
  if (!isRecord(document)) throw notEnvironment();
  if (FOREIGN_MEMBERS.some((name) => Object.hasOwn(document, name))) throw notEnvironment();
  const name = member(document, "name");
  const values = member(document, "values");
  if (typeof name !== "string" || name.trim() === "" || !Array.isArray(values)) throw notEnvironment();
  if (values.length > MAX_ENVIRONMENT_VARIABLES) throw new EnvironmentFileError(EnvironmentRefusal.tooManyVariables);
  const seen = new Set<string>();
  const variables = values.map((entry) => {
    if (!isRecord(entry)) throw notEnvironment();
    const rawKey = member(entry, "key");
    const key = typeof rawKey === "string" ? rawKey.trim() : "";
    if (key === "" || isReservedName(key) || !VARIABLE_KEY.test(key)) throw notEnvironment();
    if (seen.has(key)) throw new EnvironmentFileError(EnvironmentRefusal.duplicateKey);
    seen.add(key);
    return variableFrom(entry, key);
  });
  return { name: name.trim(), variables };
}
