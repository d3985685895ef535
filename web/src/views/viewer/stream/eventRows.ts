// What the event list draws of each event, and which events a search keeps.
import type { StreamEvent } from "../../../model/bridgeRecords";

/** The data a row shows: its first line, cut short, so a line of megabytes costs no more than a short one. */
export const ROW_DATA_LIMIT = 240;
/** The data the detail shows of one event; Copy takes it all. */
export const DETAIL_DATA_LIMIT = 200_000;

export function rowData(data: string): string {
  const head = data.slice(0, ROW_DATA_LIMIT + 1);
  const newline = head.search(/[\r\n]/);
  const line = newline < 0 ? head : head.slice(0, newline);
  return line.length > ROW_DATA_LIMIT || newline >= 0 || data.length > head.length
    ? `${line.slice(0, ROW_DATA_LIMIT)}…`
    : line;
}

/** "+1.234 s" since the send began. */
export function eventTime(atMs: number): string {
  return `+${(atMs / 1000).toFixed(3)} s`;
}

/** The indices of the events whose id, type or data hold the query (any letter case); every index when empty. */
export function matchingEvents(events: readonly StreamEvent[], query: string): number[] {
  const wanted = query.trim().toLowerCase();
  const out: number[] = [];
  for (let index = 0; index < events.length; index += 1) {
    const event = events[index] as StreamEvent;
    if (
      wanted === "" ||
      event.type.toLowerCase().includes(wanted) ||
      event.id.toLowerCase().includes(wanted) ||
      event.data.toLowerCase().includes(wanted)
    )
      out.push(index);
  }
  return out;
}
