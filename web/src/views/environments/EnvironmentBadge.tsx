// A coloured two-letter mark that tells environments apart at a glance.
import { BADGE_TEXT, badgeColour, badgeLetters } from "./badge";

export function EnvironmentBadge({ name, className = "" }: { name: string; className?: string }) {
  return (
    <span
      data-slot="environment-badge"
      aria-hidden="true"
      className={`inline-flex h-5 w-6 shrink-0 items-center justify-center rounded text-[10px] leading-none font-bold ${className}`}
      style={{ backgroundColor: badgeColour(name), color: BADGE_TEXT }}
    >
      {badgeLetters(name)}
    </span>
  );
}
