// What the pane says above a body it cannot show whole: only the first 50 MB
// of a larger one (with Save to file… for the rest), or one the core no longer
// keeps.
import { Info } from "lucide-react";
import type { TabResponse } from "../../workbench/state";
import { Button } from "../../ui/button";
import { formatSize } from "../format";
import { contentTypeOf } from "./responseKind";

export const GONE_SENTENCE = "This response's body is no longer kept. Send the request again to see it.";
export const PARTIAL_SENTENCE = "Pretty, Raw and search cover the first 50 MB only.";

export function BodyNote({ response, onSave }: { response: TabResponse; onSave: () => void }) {
  if (response.bodyState === "gone") {
    return (
      <p data-testid="body-note" className="mx-3 mt-2 text-sm text-slate-600 dark:text-slate-300">
        {GONE_SENTENCE}
      </p>
    );
  }
  if (!response.partial) return null;
  const type = contentTypeOf(response.headers);
  return (
    <div
      data-testid="body-note"
      role="status"
      className="mx-3 mt-2 flex items-center gap-2 rounded-md border border-sky-200 bg-sky-50 px-3 py-2 text-sm text-sky-900 dark:border-sky-800/60 dark:bg-sky-950/40 dark:text-sky-100"
    >
      <Info className="size-4 shrink-0" aria-hidden="true" />
      <p className="min-w-0 flex-1">
        {formatSize(response.sizeBytes)}
        {type ? ` of ${type}` : ""}, shown from its start. {PARTIAL_SENTENCE}
      </p>
      <Button size="sm" onClick={onSave}>
        Save to file…
      </Button>
    </div>
  );
}
