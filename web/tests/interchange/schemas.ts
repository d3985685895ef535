// The published schemas the exports are checked against.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import Ajv from "ajv";
import AjvDraft04 from "ajv-draft-04";
import addFormats from "ajv-formats";

const folder = fileURLToPath(new URL("./schemas/", import.meta.url));

function schema(name: string): Record<string, unknown> {
  return JSON.parse(readFileSync(`${folder}${name}`, "utf8")) as Record<string, unknown>;
}

interface EnumHolder {
  definitions: Record<string, { properties: Record<string, { enum: string[] }> }>;
}

interface BodyHolder {
  definitions: {
    request: {
      oneOf: { properties?: { body?: { oneOf: { properties?: Record<string, Record<string, unknown>> }[] } } }[];
    };
  };
}

/**
 * The published v2.1.0 revision predates three values that current collections
 * use and our export writes: the auth type "apikey", the variable type
 * "secret" and the body mode "graphql" with its object of query and variables
 * (as later revisions have it). Exactly these are added; nothing else is relaxed.
 */
function postmanSchema(): Record<string, unknown> {
  const loaded = schema("postman-collection-v2.1.0.schema.json");
  const holder = loaded as unknown as EnumHolder;
  holder.definitions.auth?.properties.type?.enum.push("apikey");
  holder.definitions.variable?.properties.type?.enum.push("secret");
  const body = (loaded as unknown as BodyHolder).definitions.request.oneOf[0]?.properties?.body?.oneOf[0]?.properties;
  if (!body?.mode) throw new Error("the request body of the schema has moved");
  (body.mode.enum as string[]).push("graphql");
  body.graphql = { type: "object" };
  return loaded;
}

export type Validator = (document: unknown) => string[];

function validator(validate: ((document: unknown) => boolean) & { errors?: unknown }): Validator {
  return (document) => (validate(document) ? [] : [JSON.stringify(validate.errors, null, 1)]);
}

export function postmanValidator(): Validator {
  const ajv = new Ajv({ strict: false, allErrors: true });
  return validator(ajv.compile(postmanSchema()));
}

export function openApiValidator(): Validator {
  const ajv = new AjvDraft04({ strict: false, allErrors: true });
  addFormats(ajv);
  return validator(ajv.compile(schema("openapi-3.0.schema.json")));
}
