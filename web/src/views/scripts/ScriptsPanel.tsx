// The Scripts tab of a request, a folder or a collection: the pre-request and
// the post-response script, one at a time, in the script editor.
import { lazy, Suspense, useEffect, useState } from "react";
import type { ScriptPhase, Scripts } from "../../model/documents";
import type { ScriptFocus } from "../../workbench/state";
import { PHASE_LABELS } from "../../workbench/scriptJobs";
import { ToggleGroup, ToggleGroupItem } from "../../ui/toggle-group";

const ScriptEditor = lazy(() => import("./ScriptEditor"));

export const IMPORTED_NOTE =
  "This script came with an imported collection. It runs once you allow the collection's scripts.";

const PHASE_HINTS: Record<ScriptPhase, string> = {
  preRequest: "Runs before the request is sent. It can change the request and set variables.",
  postResponse: "Runs once the response is in. It can check it with pm.test and set variables.",
};

export interface ScriptsPanelProps {
  scripts: Scripts | undefined;
  /** The name the editor is labelled with, such as the request's. */
  ownerName: string;
  onChange: (phase: ScriptPhase, source: string) => void;
  /** An imported script that has not been allowed is marked so. */
  waitsForTrust: boolean;
  /** A place this panel is asked to show. */
  focus?: Pick<ScriptFocus, "phase" | "line" | "column" | "serial"> | null;
  /** The first time an editor is shown: the script helper may start. */
  onOpen?: () => void;
}

function EditorPlaceholder() {
  return (
    <div
      data-testid="script-editor-loading"
      className="min-h-64 rounded-md border border-slate-300 bg-slate-50 dark:border-slate-700 dark:bg-slate-900/40"
    />
  );
}

export function ScriptsPanel({ scripts, ownerName, onChange, waitsForTrust, focus, onOpen }: ScriptsPanelProps) {
  const [phase, setPhase] = useState<ScriptPhase>(focus?.phase ?? "preRequest");
  const focusPhase = focus?.phase;
  const focusSerial = focus?.serial;
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new place (by its serial) brings its phase forward
  useEffect(() => {
    if (focusPhase) setPhase(focusPhase);
  }, [focusSerial]);
  useEffect(() => onOpen?.(), [onOpen]);

  const script = scripts?.[phase];
  const counts = (which: ScriptPhase) => (scripts?.[which]?.source.trim() ? " •" : "");
  return (
    <div data-slot="scripts-panel" className="flex flex-col gap-2">
      <ToggleGroup
        type="single"
        value={phase}
        aria-label="Script"
        onValueChange={(next) => {
          if (next) setPhase(next as ScriptPhase);
        }}
      >
        {(["preRequest", "postResponse"] as const).map((which) => (
          <ToggleGroupItem key={which} value={which}>
            {PHASE_LABELS[which]}
            {counts(which)}
          </ToggleGroupItem>
        ))}
      </ToggleGroup>
      <p className="text-xs text-slate-500 dark:text-slate-400">{PHASE_HINTS[phase]}</p>
      {script?.imported && waitsForTrust ? (
        <p
          role="note"
          className="rounded-md border border-amber-300 bg-amber-50 px-2 py-1 text-xs text-amber-900 dark:border-amber-700/60 dark:bg-amber-950/40 dark:text-amber-200"
        >
          {IMPORTED_NOTE}
        </p>
      ) : null}
      <Suspense fallback={<EditorPlaceholder />}>
        <ScriptEditor
          key={phase}
          label={`${PHASE_LABELS[phase]} script of ${ownerName}`}
          value={script?.source ?? ""}
          onChange={(source) => onChange(phase, source)}
          place={focus && focus.phase === phase ? focus : null}
        />
      </Suspense>
    </div>
  );
}
