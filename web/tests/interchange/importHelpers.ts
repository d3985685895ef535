// Building Postman texts and reading what the importer makes of them.
import { expect } from "vitest";
import { ApiError } from "../../src/model/apiError";
import { importLocally } from "../../src/interchange/collection/importLocally";
import type { ImportResult } from "../../src/model/importResult";

const SCHEMA = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";

/** A collection text; a name given explicitly (even undefined) replaces "Shop". */
export function collection(item: unknown[], extra: Record<string, unknown> = {}, ...name: unknown[]): string {
  return JSON.stringify({ info: { name: name.length > 0 ? name[0] : "Shop", schema: SCHEMA }, item, ...extra });
}

export function run(text: string, dryRun = true): Promise<ImportResult> {
  return importLocally("guest", text, dryRun);
}

export async function refusal(text: string): Promise<{ message: string; status: number; code: string }> {
  try {
    await run(text);
  } catch (error) {
    if (!(error instanceof ApiError)) throw error;
    return { message: error.message, status: error.status, code: error.code };
  }
  throw new Error("the import was not refused");
}

export function onlyRequest(result: ImportResult) {
  expect(result.requests).toHaveLength(1);
  return result.requests[0] as ImportResult["requests"][number];
}

export const get = (name: string, extra: Record<string, unknown> = {}) => ({
  name,
  request: { method: "GET", url: "https://h/", ...extra },
});
