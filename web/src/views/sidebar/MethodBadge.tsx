// The request method in a fixed colour, shortened where it would not fit.
import { Tooltip } from "../../ui/tooltip";

const TINTS: Record<string, string> = {
  GET: "text-emerald-600 dark:text-emerald-400",
  POST: "text-amber-600 dark:text-amber-400",
  PUT: "text-blue-600 dark:text-blue-400",
  PATCH: "text-violet-600 dark:text-violet-400",
  DELETE: "text-red-600 dark:text-red-400",
  WS: "text-teal-600 dark:text-teal-400",
};
const SHORT: Record<string, string> = { DELETE: "DEL", OPTIONS: "OPT" };

export function methodTint(method: string): string {
  return TINTS[method] ?? "text-slate-500 dark:text-slate-400";
}

export function methodLabel(method: string): string {
  return SHORT[method] ?? method;
}

export function MethodBadge({ method, className = "" }: { method: string; className?: string }) {
  const label = methodLabel(method);
  const badge = (
    <span
      data-slot="method-badge"
      className={`inline-block w-9 shrink-0 truncate font-mono text-[10px] font-bold ${methodTint(method)} ${className}`}
    >
      {label}
    </span>
  );
  if (label === method) return badge;
  return <Tooltip content={method}>{badge}</Tooltip>;
}
