// One logged value: its preview, and a toggle that opens what it holds.
import { ChevronRight } from "lucide-react";
import { useState } from "react";
import { partsOf, preview } from "./consoleValues";

export function ConsoleValue({ value, top = false }: { value: unknown; top?: boolean }) {
  const [open, setOpen] = useState(false);
  const parts = partsOf(value);
  if (!parts) return <span className="break-all whitespace-pre-wrap">{preview(value, top)}</span>;
  return (
    <span className="inline-flex flex-col align-top">
      <button
        type="button"
        aria-expanded={open}
        className="inline-flex items-center gap-0.5 text-left hover:underline"
        onClick={() => setOpen(!open)}
      >
        <ChevronRight
          className={`size-3 shrink-0 transition-transform ${open ? "rotate-90" : ""}`}
          aria-hidden="true"
        />
        <span className="break-all">{preview(value)}</span>
      </button>
      {open ? (
        <span className="ml-4 flex flex-col">
          {parts.map((part, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: the parts of a logged value never move
            <span key={index}>
              <span className="text-purple-700 dark:text-purple-300">{part.label}</span>:{" "}
              <ConsoleValue value={part.value} />
            </span>
          ))}
        </span>
      ) : null}
    </span>
  );
}
