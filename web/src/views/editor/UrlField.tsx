// The URL field: a transparent input over a mirror that draws references as
// chips (wavy underline when missing) and a tooltip naming the reference under the pointer.
import { type ClipboardEvent, type KeyboardEvent, type MouseEvent, memo, useCallback, useRef, useState } from "react";
import { isCurlCommand, startsWithCurl } from "../../interchange/curl/parseCurl";
import { utf8ByteLength } from "../../interchange/text";
import { splitTemplate, type VariableSource, variableAt } from "../../workbench/variables";
import { cn } from "../../ui/cn";
import { type MeasureText, positionAtX, textX } from "./urlMeasure";

export const URL_FIELD_ID = "request-url";
export const CURL_PASTE_LIMIT = 102400;

/**
 * Puts the cursor in the URL field of a new, empty draft. A dialog that made
 * the draft calls it as it closes: the field's own autofocus happens while the
 * dialog still holds the focus.
 */
export function focusEmptyUrlField(): void {
  const field = document.getElementById(URL_FIELD_ID);
  if (field instanceof HTMLInputElement && field.value === "") field.focus();
}

export interface UrlFieldProps {
  value: string;
  environment: VariableSource;
  collection: VariableSource;
  onChange: (url: string) => void;
  onImportCurl: (command: string) => void;
  /** Enter sends the request (a cURL command is imported instead). */
  onSend: () => void;
  autoFocus?: boolean;
  /** Measures text in the field's font; by default a canvas set to the field's computed font. */
  measure?: MeasureText;
}

type HoverTip = { text: string; tone: "plain" | "warning"; left: number } | null;

const SHARED = "px-2.5 font-mono text-[13px] leading-[30px] whitespace-pre";

function canvasMeasure(input: HTMLInputElement): MeasureText {
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) return (text) => text.length * 8;
  const style = getComputedStyle(input);
  context.font = style.font || `${style.fontSize} ${style.fontFamily}`;
  return (text) => context.measureText(text).width;
}

const Mirror = memo(function Mirror({
  value,
  environment,
  collection,
}: Pick<UrlFieldProps, "value" | "environment" | "collection">) {
  return (
    <>
      {splitTemplate(value, environment, collection).map((segment, index) =>
        segment.type === "text" ? (
          // biome-ignore lint/suspicious/noArrayIndexKey: segments are redrawn from the text each time
          <span key={index}>{segment.text}</span>
        ) : (
          <span
            // biome-ignore lint/suspicious/noArrayIndexKey: as above
            key={index}
            data-reference={segment.key}
            data-missing={segment.hit.kind === "missing" || undefined}
            className={cn(
              "rounded-sm bg-blue-500/15 text-blue-700 dark:bg-blue-400/20 dark:text-blue-300",
              segment.hit.kind === "missing" && "underline decoration-amber-500 decoration-wavy underline-offset-4",
            )}
          >
            {segment.raw}
          </span>
        ),
      )}
    </>
  );
});

export function UrlField({
  value,
  environment,
  collection,
  onChange,
  onImportCurl,
  onSend,
  autoFocus = false,
  measure: given,
}: UrlFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const mirror = useRef<HTMLDivElement>(null);
  const measure = useRef<MeasureText | null>(given ?? null);
  const [tip, setTip] = useState<HoverTip>(null);

  const syncScroll = useCallback(() => {
    if (input.current && mirror.current) mirror.current.scrollLeft = input.current.scrollLeft;
  }, []);

  const onMouseMove = (event: MouseEvent<HTMLInputElement>) => {
    const field = event.currentTarget;
    measure.current ??= canvasMeasure(field);
    const box = field.getBoundingClientRect();
    const style = getComputedStyle(field);
    const x = textX({
      pointerX: event.clientX - box.left - field.clientLeft,
      paddingLeft: Number.parseFloat(style.paddingLeft) || 0,
      scrollLeft: field.scrollLeft,
    });
    const reference = variableAt(value, positionAtX(value, x, measure.current), environment, collection);
    if (!reference) {
      setTip(null);
      return;
    }
    const left = Math.max(0, event.clientX - box.left - 8);
    if (reference.hit.kind === "secret") setTip({ text: "secret", tone: "plain", left });
    else if (reference.hit.kind === "value") setTip({ text: reference.hit.value, tone: "plain", left });
    else setTip({ text: "Unknown variable", tone: "warning", left });
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    const text = event.clipboardData.getData("text/plain");
    if (utf8ByteLength(text) <= CURL_PASTE_LIMIT && isCurlCommand(text)) {
      event.preventDefault();
      onImportCurl(text);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.altKey || event.metaKey || event.ctrlKey) return;
    event.preventDefault();
    if (startsWithCurl(event.currentTarget.value)) onImportCurl(event.currentTarget.value);
    else onSend();
  };

  return (
    <div data-slot="url-field" className="relative min-w-0 flex-1">
      <div
        ref={mirror}
        aria-hidden="true"
        data-testid="url-mirror"
        className={cn(
          SHARED,
          "pointer-events-none absolute inset-0 overflow-hidden rounded-md border border-transparent text-slate-900 dark:text-slate-100",
        )}
      >
        <Mirror value={value} environment={environment} collection={collection} />
      </div>
      <input
        ref={input}
        id={URL_FIELD_ID}
        aria-label="URL"
        placeholder="https://api.example.com/resource"
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        autoComplete="off"
        value={value}
        autoFocus={autoFocus}
        className={cn(
          SHARED,
          "relative h-8 w-full rounded-md border border-slate-300 bg-transparent text-transparent caret-slate-900 outline-none placeholder:text-slate-400 selection:bg-blue-400/30 focus-visible:border-blue-500 focus-visible:ring-2 focus-visible:ring-blue-500/30 dark:border-slate-700 dark:caret-slate-100",
        )}
        onChange={(event) => {
          onChange(event.target.value);
          syncScroll();
        }}
        onScroll={syncScroll}
        onSelect={syncScroll}
        onKeyUp={syncScroll}
        onMouseMove={onMouseMove}
        onMouseLeave={() => setTip(null)}
        onPaste={onPaste}
        onKeyDown={onKeyDown}
      />
      {tip && (
        <div
          role="tooltip"
          data-testid="url-tooltip"
          style={{ left: tip.left }}
          className={cn(
            "absolute top-full z-40 mt-1 max-w-80 truncate rounded bg-slate-900 px-2 py-1 font-mono text-xs shadow dark:bg-slate-100",
            tip.tone === "warning" ? "text-amber-300 dark:text-amber-700" : "text-white dark:text-slate-900",
          )}
        >
          {tip.text}
        </div>
      )}
    </div>
  );
}
