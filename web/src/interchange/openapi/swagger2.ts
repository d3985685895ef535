// A Swagger 2.0 document seen in the shape of OpenAPI 3, so one reader serves
// both: servers from host, base path and schemes; body and form parameters
// as a request body; security definitions as security schemes.
import { isRecord, member } from "../text";
import { exampleText } from "./exampleText";
import { OPERATION_METHODS } from "./openApiShape";

type Json = Record<string, unknown>;

const PARAMETER_SCHEMA_KEYS = ["type", "format", "items", "default", "enum", "minimum", "maximum", "pattern"];

function serversOf(document: Json): Json[] {
  const host = exampleText(member(document, "host"));
  const basePath = exampleText(member(document, "basePath"));
  const schemes = member(document, "schemes");
  const scheme = Array.isArray(schemes) && typeof schemes[0] === "string" ? schemes[0] : "https";
  if (host === "" && basePath === "") return [];
  return [{ url: host === "" ? basePath : `${scheme}://${host}${basePath}` }];
}

/** A query, header or path parameter: its type fields become its schema. */
function plainParameter(parameter: Json): Json {
  const schema: Json = {};
  for (const key of PARAMETER_SCHEMA_KEYS) if (Object.hasOwn(parameter, key)) schema[key] = parameter[key];
  const converted: Json = { ...parameter, schema };
  if (Object.hasOwn(parameter, "x-example")) converted.example = parameter["x-example"];
  return converted;
}

function formSchema(fields: Json[]): Json {
  const properties: Json = {};
  const required: string[] = [];
  for (const field of fields) {
    const name = exampleText(field.name);
    const schema = plainParameter(field).schema as Json;
    if (field.type === "file") schema.format = "binary";
    if (typeof field.description === "string") schema.description = field.description;
    properties[name] = schema;
    if (field.required === true) required.push(name);
  }
  return { type: "object", properties, required };
}

function firstMediaType(operation: Json, document: Json, fallback: string): string {
  const consumes = member(operation, "consumes") ?? member(document, "consumes");
  return Array.isArray(consumes) && typeof consumes[0] === "string" ? consumes[0] : fallback;
}

function convertOperation(operation: Json, shared: unknown, document: Json): Json {
  const parameters = [
    ...(Array.isArray(shared) ? shared : []),
    ...(Array.isArray(operation.parameters) ? operation.parameters : []),
  ].filter(isRecord);
  const body = parameters.find((parameter) => parameter.in === "body");
  const form = parameters.filter((parameter) => parameter.in === "formData");
  const converted: Json = {
    ...operation,
    parameters: parameters
      .filter((parameter) => parameter.in !== "body" && parameter.in !== "formData")
      .map(plainParameter),
  };
  if (body) {
    const media = firstMediaType(operation, document, "application/json");
    const content: Json = { schema: body.schema };
    if (Object.hasOwn(body, "x-example")) content.example = body["x-example"];
    converted.requestBody = { content: { [media]: content }, description: body.description };
  } else if (form.length > 0) {
    const consumed = firstMediaType(operation, document, "application/x-www-form-urlencoded");
    const media = consumed.startsWith("multipart/") ? "multipart/form-data" : "application/x-www-form-urlencoded";
    converted.requestBody = { content: { [media]: { schema: formSchema(form) } } };
  }
  return converted;
}

function convertPaths(paths: unknown, document: Json): Json {
  const converted: Json = {};
  if (!isRecord(paths)) return converted;
  for (const [path, item] of Object.entries(paths)) {
    if (!isRecord(item)) {
      converted[path] = item;
      continue;
    }
    const next: Json = { ...item };
    delete next.parameters;
    for (const method of OPERATION_METHODS) {
      const operation = member(item, method);
      if (isRecord(operation)) next[method] = convertOperation(operation, item.parameters, document);
    }
    converted[path] = next;
  }
  return converted;
}

/** Swagger's one OAuth 2.0 flow under the name OpenAPI 3 gives it. */
const FLOW_NAMES: Record<string, string> = {
  accessCode: "authorizationCode",
  application: "clientCredentials",
  password: "password",
  implicit: "implicit",
};

function convertScheme(scheme: unknown): unknown {
  if (!isRecord(scheme)) return scheme;
  if (scheme.type === "basic") return { ...scheme, type: "http", scheme: "basic" };
  const flow = FLOW_NAMES[String(scheme.flow)];
  if (scheme.type === "oauth2" && flow) {
    const { authorizationUrl, tokenUrl, scopes } = scheme;
    return { type: "oauth2", flows: { [flow]: { authorizationUrl, tokenUrl, scopes } } };
  }
  return scheme;
}

export function fromSwagger2(document: Json): Json {
  const definitions = member(document, "securityDefinitions");
  const schemes: Json = {};
  if (isRecord(definitions))
    for (const [name, scheme] of Object.entries(definitions)) schemes[name] = convertScheme(scheme);
  return {
    ...document,
    servers: serversOf(document),
    paths: convertPaths(member(document, "paths"), document),
    components: { securitySchemes: schemes },
  };
}
