// What kind of body a response carries, and its text as the preview shows it.
import type { KeyValueRow } from "../../model/documents";
import type { TabResponse } from "../../workbench/state";

export type ResponseKind = "image" | "binary" | "html" | "text";

/** The first content-type header's value, or undefined when there is none. */
export function contentTypeOf(headers: readonly KeyValueRow[]): string | undefined {
  return headers.find((header) => header.key.toLowerCase() === "content-type")?.value;
}

/** The media type: cut at the first ";", trimmed and lower-cased; empty when absent. */
export function mediaTypeOf(headers: readonly KeyValueRow[]): string {
  const value = contentTypeOf(headers) ?? "";
  const cut = value.indexOf(";");
  return (cut < 0 ? value : value.slice(0, cut)).trim().toLowerCase();
}

function isTextual(mediaType: string): boolean {
  return (
    mediaType.startsWith("text/") ||
    mediaType.includes("json") ||
    mediaType.includes("xml") ||
    mediaType.includes("javascript")
  );
}

export function responseKind(response: Pick<TabResponse, "headers" | "encoding">): ResponseKind {
  const mediaType = mediaTypeOf(response.headers);
  if (mediaType.startsWith("image/")) return "image";
  if (response.encoding === "base64" && !isTextual(mediaType)) return "binary";
  if (mediaType === "text/html" || mediaType === "application/xhtml+xml") return "html";
  return "text";
}

/** Standard base64 to bytes; null when the text is not base64. */
export function base64ToBytes(text: string): Uint8Array | null {
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The body as text: base64 bodies decoded as UTF-8 with replacement characters, empty when undecodable. */
export function decodedBodyText(response: Pick<TabResponse, "body" | "encoding">): string {
  if (response.encoding !== "base64") return response.body;
  const bytes = base64ToBytes(response.body);
  return bytes ? new TextDecoder("utf-8").decode(bytes) : "";
}

export function imageSource(response: Pick<TabResponse, "body" | "encoding" | "headers">): string {
  const mediaType = mediaTypeOf(response.headers);
  if (response.encoding === "base64") return `data:${mediaType};base64,${response.body}`;
  return `data:${mediaType};charset=utf-8,${encodeURIComponent(response.body)}`;
}

/** The preview frame's document: the body behind a policy that allows only inline styles and data images. */
export const PREVIEW_POLICY = "default-src 'none'; img-src data:; style-src 'unsafe-inline'";

export function previewDocument(bodyText: string): string {
  return `<meta http-equiv="Content-Security-Policy" content="${PREVIEW_POLICY}">${bodyText}`;
}
