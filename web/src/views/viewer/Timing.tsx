// Where the time went: the phases as a waterfall, each bar starting where the
// one before ended, with values to two decimals, and the redirects followed.
import type { Phase, RedirectHop } from "../../model/bridgeRecords";
import { cn } from "../../ui/cn";
import { formatPreciseTime, statusTone, TONE_TEXT } from "../format";

export interface TimingProps {
  durationMs: number;
  phases: readonly Phase[];
  redirects?: readonly RedirectHop[] | undefined;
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

export function Timing({ durationMs, phases, redirects = [], compact = false }: TimingProps) {
  const bars = waterfallBars(durationMs, phases);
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
      {redirects.length > 0 ? (
        <div>
          <h4 className="mb-1 font-semibold">{redirectsLabel(redirects.length)}</h4>
          <ol className="flex flex-col gap-0.5">
            {redirects.map((hop, index) => (
              // biome-ignore lint/suspicious/noArrayIndexKey: hops are in the order they happened
              <li key={index} data-slot="redirect-hop" className="flex min-w-0 items-center gap-2">
                <span className={cn("font-mono font-semibold", TONE_TEXT[statusTone(hop.status)])}>{hop.status}</span>
                <span className="font-mono text-slate-500">{hop.method}</span>
                <span className="min-w-0 flex-1 truncate font-mono" title={hop.url}>
                  {hop.url}
                </span>
                <span className="whitespace-nowrap">{formatPreciseTime(hop.durationMs)}</span>
              </li>
            ))}
          </ol>
        </div>
      ) : null}
    </div>
  );
}
