// A reporter turns the run's events into text, piece by piece as they come,
// so a report of any length is written without being held.
import type { RunEvent } from "../../workbench/runRecords";

export type Reporter = (event: RunEvent) => string;

/** "events": each event as JSON, for the window. */
export type ReporterName = "cli" | "json" | "junit" | "events";
