// The window's reporter: each event as JSON, posted to the page as it comes.
// A body past the bound stays behind, so a long run of large answers does not
// fill the page.
import type { RunEvent } from "../../workbench/runRecords";
import type { Reporter } from "./reporter";

export const LARGEST_KEPT_BODY = 1 << 20;

function forPage(event: RunEvent): RunEvent {
  if (event.type !== "result") return event;
  const { response } = event.result;
  if (!response || response.body.length <= LARGEST_KEPT_BODY) return event;
  return { ...event, result: { ...event.result, response: { ...response, body: "", bodyLeftOut: true } } };
}

export function eventsReporter(): Reporter {
  return (event) => JSON.stringify(forPage(event));
}
