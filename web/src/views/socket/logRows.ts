// What one row of the message log shows, apart from React.
import { entryText, type SocketEntry } from "../../model/websocket";

/** A row never draws more than this much of its message; the whole of it is copied. */
export const ROW_TEXT_LIMIT = 300;

export function timeOfDay(at: number): string {
  const time = new Date(at);
  const two = (value: number) => String(value).padStart(2, "0");
  return `${two(time.getHours())}:${two(time.getMinutes())}:${two(time.getSeconds())}.${String(time.getMilliseconds()).padStart(3, "0")}`;
}

export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export interface LogRow {
  direction: "in" | "out";
  kind: SocketEntry["kind"];
  time: string;
  size: string;
  text: string;
}

export function logRowOf(entry: SocketEntry): LogRow {
  const text = entryText(entry);
  return {
    direction: entry.incoming ? "in" : "out",
    kind: entry.kind,
    time: timeOfDay(entry.at),
    size: sizeText(entry.size),
    text: text.length > ROW_TEXT_LIMIT ? `${text.slice(0, ROW_TEXT_LIMIT)}…` : text,
  };
}
