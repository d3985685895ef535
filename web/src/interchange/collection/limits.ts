// The bounds an import is held to, with the sentences that report a breach.

export const MAX_IMPORT_BYTES = 10_485_760;
export const MAX_REQUESTS = 2000;
export const MAX_ITEMS = 5000;
export const MAX_FOLDER_DEPTH = 16;
export const MAX_VARIABLES = 100;
export const MAX_NAME = 200;
export const MAX_VARIABLE_VALUE = 8192;
export const MAX_URL = 8192;
export const MAX_BODY = 1_048_576;
export const MAX_SCRIPT = 1_048_576;
export const MAX_ROWS = 50;
export const MAX_ROW_KEY = 256;
export const MAX_ROW_VALUE = 8192;
export const MAX_SECRET = 8192;

export const VARIABLE_KEY = /^[A-Za-z_][A-Za-z0-9_.-]{0,127}$/;
const METHOD = /^[A-Z][A-Z0-9]{0,15}$/;
/** The prefix of the system's own placeholders, such as the export's secret placeholders. */
const RESERVED_NAME = /^\s*__zem_/i;
const RESERVED_REFERENCE = /\{\{\s*__zem_/i;

export function isReservedName(text: string): boolean {
  return RESERVED_NAME.test(text);
}

export function hasReservedReference(text: string): boolean {
  return RESERVED_REFERENCE.test(text);
}

export function isMethod(text: string): boolean {
  return METHOD.test(text);
}

export const Refusal = {
  tooLarge: "Import is larger than 10 MB.",
  notRecognised: "This is not a Postman, OpenAPI, Swagger, Insomnia or HAR file, or a cURL command.",
  version1: "Postman Collection v1 is not supported. Use v2.1.",
  yamlAliases: "This YAML file uses too many aliases to be read safely.",
  openApiVersion: "Only OpenAPI 3.0, OpenAPI 3.1 and Swagger 2.0 documents can be imported.",
  refLoop: "This document has a $ref that only leads back to itself.",
  missingRef: "This document has a $ref to a part that is not in it.",
  insomniaVersion: "Only Insomnia v4 exports can be imported. Export the data in the Insomnia v4 format.",
  tooManyRequests: "An import can include at most 2000 requests.",
  tooManyItems: "An import can include at most 5000 items.",
  tooDeep: "Folders can nest up to 16 levels.",
  tooManyVariables: "A collection can have at most 100 variables.",
} as const;

export const Reason = {
  nameTooLong: "The name is too long.",
  reserved: "Names starting with __zem_ are reserved.",
  variableKey: "Variable keys must start with a letter or underscore.",
  variableValue: "This variable value is too long.",
  variableUnreadable: "This variable could not be read.",
  variableDuplicate: "Variable keys must be unique.",
  urlTooLong: "The URL is too long.",
  bodyTooLarge: "The body is too large.",
  tooManyParams: "This request has more than 50 query parameters.",
  tooManyHeaders: "This request has more than 50 headers.",
  paramTooLong: "A query parameter is too long.",
  headerTooLong: "A header is too long.",
  secretTooLong: "The auth secret is too long.",
  method: "Use an HTTP method such as GET or POST.",
  itemUnreadable: "This item could not be read.",
  requestUnreadable: "This request could not be read.",
  fileField: "file fields are not imported",
  bodyMode: "This body mode is not imported.",
  authType: "This auth type is not imported.",
  secretNotExported: "The auth secret was not exported, so the request comes in without auth.",
  scriptDisabled: "Disabled scripts are not imported.",
  scriptElsewhere: "Scripts kept in another file are not imported.",
  scriptTooLong: "The script is longer than 1 MB.",
  secretWithheld: "The auth secret was not exported: enter it again before sending.",
} as const;
