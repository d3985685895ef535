// The URL field: a template field where Enter sends and a pasted cURL command is imported.
import type { ClipboardEvent, KeyboardEvent } from "react";
import { isCurlCommand, startsWithCurl } from "../../interchange/curl/parseCurl";
import { utf8ByteLength } from "../../interchange/text";
import type { VariableSource } from "../../workbench/variables";
import { TemplateField } from "./TemplateField";
import type { MeasureText } from "./urlMeasure";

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
  /** The workspace's globals, below the other two. */
  globals?: VariableSource;
  onChange: (url: string) => void;
  onImportCurl: (command: string) => void;
  /** Enter sends the request (a cURL command is imported instead). */
  onSend: () => void;
  autoFocus?: boolean;
  /** Measures text in the field's font; by default a canvas set to the field's computed font. */
  measure?: MeasureText;
}

const TEXT = "px-2.5 font-mono text-[13px] leading-[30px]";
const BOX =
  "h-8 rounded-md border border-slate-300 outline-none placeholder:text-slate-400 focus-visible:border-blue-500 focus-visible:ring-2 focus-visible:ring-blue-500/30 dark:border-slate-700";

export function UrlField({
  value,
  environment,
  collection,
  globals = null,
  onChange,
  onImportCurl,
  onSend,
  autoFocus = false,
  measure,
}: UrlFieldProps) {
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
    <TemplateField
      id={URL_FIELD_ID}
      aria-label="URL"
      placeholder="https://api.example.com/resource"
      className="flex-1"
      textClassName={TEXT}
      boxClassName={BOX}
      testIds={{ mirror: "url-mirror", tooltip: "url-tooltip" }}
      variables={{ environment, collection, globals }}
      measure={measure}
      value={value}
      autoFocus={autoFocus}
      onChange={onChange}
      onPaste={onPaste}
      onKeyDown={onKeyDown}
    />
  );
}
