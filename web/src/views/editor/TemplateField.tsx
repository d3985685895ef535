// A one-line field that shows `{{references}}` as chips: a transparent input
// over a mirror that draws them (wavy underline when missing), and a tooltip
// naming the reference under the pointer. The URL field, the Params and
// Headers cells and the auth fields are all this field.
import {
  type ComponentProps,
  createContext,
  type MouseEvent,
  memo,
  useCallback,
  useContext,
  useRef,
  useState,
} from "react";
import { splitTemplate, type VariableSource, variableAt } from "../../workbench/variables";
import { cn } from "../../ui/cn";
import { type MeasureText, positionAtX, textX } from "./urlMeasure";

/** The variables a request's fields resolve against, given once by the editor. */
export interface TemplateVariables {
  environment: VariableSource;
  collection: VariableSource;
  globals: VariableSource;
}

export const TemplateVariablesContext = createContext<TemplateVariables>({
  environment: null,
  collection: null,
  globals: null,
});

export function useTemplateVariables(): TemplateVariables {
  return useContext(TemplateVariablesContext);
}

type HoverTip = { text: string; tone: "plain" | "warning"; left: number } | null;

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
  globals,
}: { value: string } & TemplateVariables) {
  return (
    <>
      {splitTemplate(value, environment, collection, globals).map((segment, index) =>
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

export interface TemplateFieldProps extends Omit<ComponentProps<"input">, "value" | "onChange"> {
  value: string;
  onChange: (value: string) => void;
  /** The text's font, padding and line height, shared by the input and the mirror. */
  textClassName: string;
  /** The input's box: border, height, background, focus ring. */
  boxClassName: string;
  /** Defaults to the editor's variables. */
  variables?: TemplateVariables;
  /** Test ids of the mirror and the tooltip. */
  testIds?: { mirror: string; tooltip: string };
  /** Measures text in the field's font; by default a canvas set to the field's computed font. */
  measure?: MeasureText;
}

export function TemplateField({
  value,
  onChange,
  textClassName,
  boxClassName,
  variables: given,
  testIds,
  measure: givenMeasure,
  className,
  ...inputProps
}: TemplateFieldProps) {
  const fromEditor = useTemplateVariables();
  const { environment, collection, globals } = given ?? fromEditor;
  const input = useRef<HTMLInputElement>(null);
  const mirror = useRef<HTMLDivElement>(null);
  const measure = useRef<MeasureText | null>(givenMeasure ?? null);
  const [tip, setTip] = useState<HoverTip>(null);

  const syncScroll = useCallback(() => {
    if (input.current && mirror.current) mirror.current.scrollLeft = input.current.scrollLeft;
  }, []);

  const onMouseMove = (event: MouseEvent<HTMLInputElement>) => {
    const field = event.currentTarget;
    if (!value.includes("{{")) {
      if (tip) setTip(null);
      return;
    }
    measure.current ??= canvasMeasure(field);
    const box = field.getBoundingClientRect();
    const style = getComputedStyle(field);
    const x = textX({
      pointerX: event.clientX - box.left - field.clientLeft,
      paddingLeft: Number.parseFloat(style.paddingLeft) || 0,
      scrollLeft: field.scrollLeft,
    });
    const reference = variableAt(value, positionAtX(value, x, measure.current), environment, collection, globals);
    if (!reference) {
      setTip(null);
      return;
    }
    const left = Math.max(0, event.clientX - box.left - 8);
    if (reference.hit.kind === "secret") setTip({ text: "secret", tone: "plain", left });
    else if (reference.hit.kind === "value") setTip({ text: reference.hit.value, tone: "plain", left });
    else setTip({ text: "Unknown variable", tone: "warning", left });
  };

  return (
    <div data-slot="template-field" className={cn("relative min-w-0", className)}>
      <div
        ref={mirror}
        aria-hidden="true"
        data-testid={testIds?.mirror}
        data-slot="template-mirror"
        className={cn(
          textClassName,
          "pointer-events-none absolute inset-0 overflow-hidden border border-transparent whitespace-pre text-slate-900 dark:text-slate-100",
        )}
      >
        <Mirror value={value} environment={environment} collection={collection} globals={globals} />
      </div>
      <input
        {...inputProps}
        ref={input}
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        autoComplete="off"
        value={value}
        className={cn(
          textClassName,
          boxClassName,
          "relative w-full bg-transparent text-transparent caret-slate-900 selection:bg-blue-400/30 dark:caret-slate-100",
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
      />
      {tip && (
        <div
          role="tooltip"
          data-testid={testIds?.tooltip}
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
