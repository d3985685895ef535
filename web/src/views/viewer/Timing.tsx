// Where the time went: the phases as a waterfall, each bar starting where the
// one before ended, with values to two decimals; every hop of a followed
// redirect chain; and what the final connection was.
import type { Hop, Phase } from "../../model/bridgeRecords";
import { cn } from "../../ui/cn";
import { formatPreciseTime, statusTone, statusWithReason, TONE_TEXT } from "../format";
import { ConnectionSection, finalConnection } from "./ConnectionSection";

export interface TimingProps {
  durationMs: number;
  phases: readonly Phase[];
  /** Every request of the send, the first and each redirect followed. */
  hops?: readonly Hop[] | undefined;
  compact?: boolean;
}

const BAR_COLOURS = [
  "bg-sky-500",
  "bg-violet-500",
  "bg-fuchsia-500",
  "bg-amber-500",
  "bg-emerald-500",
  "bg-blue-500",
  "bg-rose-500",
];

export interface WaterfallBar {
  name: string;
  ms: number;
  /** Start and width as shares of the whole, 0 to 1. */
  start: number;
  width: number;
}

/** Each phase starts where the one before it ended; the bars are drawn against the total. */
export function waterfallBars(durationMs: number, phases: readonly Phase[]): WaterfallBar[] {
  const sum = phases.reduce((total, phase) => total + Math.max(0, phase.ms), 0);
  const whole = Math.max(durationMs, sum, Number.EPSILON);
  let at = 0;
  return phases.map((phase) => {
    const ms = Math.max(0, phase.ms);
    const bar = { name: phase.name, ms, start: at / whole, width: ms / whole };
    at += ms;
    return bar;
  });
}

export function redirectsLabel(count: number): string {
  return count === 1 ? "1 redirect" : `${count} redirects`;
}

function HopList({ hops }: { hops: readonly Hop[] }) {
  return (
    <section aria-label="Hops">
      <h4 className="mb-1 font-semibold">{redirectsLabel(hops.length - 1)}</h4>
      <ol className="flex flex-col gap-1">
        {hops.map((hop, index) => (
          <li
            // biome-ignore lint/suspicious/noArrayIndexKey: hops are fixed once received, in order
            key={index}
            data-testid="timing-hop"
            className="min-w-0 border-t border-slate-100 pt-1 dark:border-slate-800"
          >
            <div className="flex min-w-0 items-center gap-2">
              <span className={cn("font-mono font-semibold", TONE_TEXT[statusTone(hop.status)])}>
                {statusWithReason(hop.status)}
              </span>
              <span className="font-mono text-slate-500">{hop.method}</span>
              <span className="min-w-0 flex-1 truncate font-mono" title={hop.url}>
                {hop.url}
              </span>
              <span className="whitespace-nowrap">{formatPreciseTime(hop.durationMs)}</span>
            </div>
            <div className="text-slate-500 dark:text-slate-400">
              {hop.connection.reused ? "Reused connection" : "New connection"}
              {hop.connection.tls?.resumed ? " · TLS resumed" : ""}
              {hop.phases.map((phase) => ` · ${phase.name} ${formatPreciseTime(phase.ms)}`).join("")}
            </div>
          </li>
        ))}
      </ol>
    </section>
  );
}

export function Timing({ durationMs, phases, hops = [], compact = false }: TimingProps) {
  const bars = waterfallBars(durationMs, phases);
  const connection = finalConnection(hops);
  return (
    <div data-slot="timing" className={cn("flex flex-col gap-3 text-xs tabular-nums", compact ? "w-80" : "p-3")}>
      <table aria-label="Timing" className="w-full border-collapse">
        <tbody>
          <tr>
            <th scope="row" className="py-0.5 pr-3 text-left font-medium">
              Total
            </th>
            <td className="w-full" />
            <td className="py-0.5 pl-3 text-right font-medium whitespace-nowrap">{formatPreciseTime(durationMs)}</td>
          </tr>
          {bars.map((bar, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: a phase name repeats once per redirect hop
            <tr key={`${bar.name}-${index}`} data-slot="timing-phase">
              <th
                scope="row"
                className="py-0.5 pr-3 text-left font-normal whitespace-nowrap text-slate-500 dark:text-slate-400"
              >
                {bar.name}
              </th>
              <td className="w-full py-0.5">
                <div className="relative h-2.5 rounded-sm bg-slate-100 dark:bg-slate-800">
                  <div
                    data-slot="timing-bar"
                    className={cn("absolute inset-y-0 rounded-sm", BAR_COLOURS[index % BAR_COLOURS.length])}
                    style={{ left: `${bar.start * 100}%`, width: `max(2px, ${bar.width * 100}%)` }}
                  />
                </div>
              </td>
              <td className="py-0.5 pl-3 text-right whitespace-nowrap">{formatPreciseTime(bar.ms)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {hops.length > 1 ? <HopList hops={hops} /> : null}
      {connection ? <ConnectionSection connection={connection} /> : null}
    </div>
  );
}
