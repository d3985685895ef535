// What marks a document as OpenAPI or Swagger, and which version it is.
import { isRecord, member, readText } from "../text";

export const OPERATION_METHODS = ["get", "put", "post", "delete", "options", "head", "patch", "trace"] as const;

export type ApiVersion = { kind: "openapi"; version: string } | { kind: "swagger"; version: string };

/** The version a document declares, or null for a document that is not an API description. */
export function declaredVersion(document: unknown): ApiVersion | null {
  if (!isRecord(document)) return null;
  if (Object.hasOwn(document, "openapi")) return { kind: "openapi", version: readText(member(document, "openapi")) };
  if (Object.hasOwn(document, "swagger")) return { kind: "swagger", version: readText(member(document, "swagger")) };
  return null;
}

export function isReadableVersion(version: ApiVersion): boolean {
  return version.kind === "openapi" ? /^3\.[01](\.|$)/.test(version.version) : /^2(\.0)?$/.test(version.version);
}

export function countOperations(paths: unknown): number {
  if (!isRecord(paths)) return 0;
  let count = 0;
  for (const item of Object.values(paths)) {
    for (const method of OPERATION_METHODS) if (isRecord(member(item, method))) count += 1;
  }
  return count;
}

export function versionLabel(version: ApiVersion, operations: number): string {
  const name = version.kind === "openapi" ? "OpenAPI" : "Swagger";
  return `${name} ${version.version} · ${operations} ${operations === 1 ? "operation" : "operations"}`;
}
