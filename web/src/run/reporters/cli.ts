// The terminal report: each request as it completes, with its tests, then a
// summary table. Colour only when the output is a terminal that wants it.
import type { RunSummary } from "../summary";
import type { RunResult, StopReason } from "../../workbench/runRecords";
import type { Reporter } from "./reporter";

export interface CliStyle {
  colour: boolean;
}

const CODES = { red: "31", green: "32", yellow: "33", dim: "2", bold: "1" } as const;

function painter({ colour }: CliStyle) {
  return (code: keyof typeof CODES, text: string) => (colour ? `\u001b[${CODES[code]}m${text}\u001b[0m` : text);
}

export function sizeText(bytes: number): string {
  if (bytes < 1000) return `${bytes} B`;
  if (bytes < 1_000_000) return `${(bytes / 1000).toFixed(1)} kB`;
  return `${(bytes / 1_000_000).toFixed(1)} MB`;
}

export function timeText(ms: number): string {
  return ms < 1000 ? `${Math.round(ms)} ms` : `${(ms / 1000).toFixed(1)} s`;
}

function table(rows: string[][]): string {
  const widths = (rows[0] ?? []).map((_, column) => Math.max(...rows.map((row) => (row[column] ?? "").length)));
  const line = (left: string, middle: string, right: string) =>
    `${left}${widths.map((width) => "─".repeat(width + 2)).join(middle)}${right}\n`;
  const row = (cells: string[]) =>
    `│${cells.map((cell, column) => ` ${cell.padEnd(widths[column] ?? 0)} `).join("│")}│\n`;
  const [head, ...body] = rows;
  return line("┌", "┬", "┐") + row(head ?? []) + line("├", "┼", "┤") + body.map(row).join("") + line("└", "┴", "┘");
}

function summaryText(summary: RunSummary, stopped: StopReason, paint: ReturnType<typeof painter>): string {
  const rows = [
    ["", "executed", "failed"],
    ["requests", String(summary.requests), String(summary.failedRequests)],
    ["tests", String(summary.tests), String(summary.failedTests)],
  ];
  const times =
    `average ${timeText(summary.averageMs)} · min ${timeText(summary.minMs)} · max ${timeText(summary.maxMs)}` +
    ` · p95 ${timeText(summary.p95Ms)} · run ${timeText(summary.durationMs)}`;
  const phases = summary.phases.map((phase) => `${phase.name} ${timeText(phase.ms)}`).join(" · ");
  const ending =
    stopped === "bail"
      ? `${paint("yellow", "Stopped at the first failure (--bail).")}\n`
      : stopped === "stopped"
        ? `${paint("yellow", "The run was stopped.")}\n`
        : "";
  return `\n${table(rows)}${times}\n${phases === "" ? "" : `time per phase: ${phases}\n`}${ending}`;
}

function resultText(result: RunResult, paint: ReturnType<typeof painter>): string {
  const mark = result.failed ? paint("red", "✗") : paint("green", "✓");
  const answer =
    result.status === null
      ? paint("red", "no response")
      : `${result.status} · ${timeText(result.timeMs)} · ${sizeText(result.sizeBytes)}`;
  const lines = [`${mark} ${paint("bold", result.method)} ${result.path}  ${paint("dim", answer)}`];
  for (const test of result.tests) {
    if (test.status === "passed") lines.push(`    ${paint("green", "✓")} ${test.name}`);
    else if (test.status === "skipped") lines.push(`    ${paint("dim", `- ${test.name} (skipped)`)}`);
    else lines.push(`    ${paint("red", "✗")} ${test.name}${test.message ? `: ${test.message}` : ""}`);
  }
  if (result.error !== null) lines.push(`    ${paint("red", result.error)}`);
  return `${lines.join("\n")}\n`;
}

export function cliReporter(style: CliStyle): Reporter {
  const paint = painter(style);
  return (event) => {
    switch (event.type) {
      case "start":
        return `${paint("bold", event.collection)}\n`;
      case "iteration":
        return event.iterations > 1 ? `\n${paint("dim", `Iteration ${event.iteration} of ${event.iterations}`)}\n` : "";
      case "result":
        return resultText(event.result, paint);
      case "end":
        return summaryText(event.summary, event.stopped, paint);
    }
  };
}
