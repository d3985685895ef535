// "This collection has scripts. Run them?": asked before the first send that
// would run scripts which came with an imported collection. The answer is
// kept on the collection; closing the question ends the send.
import { useMemo } from "react";
import { PHASE_LABELS } from "../../workbench/scriptJobs";
import { importedScriptsOf } from "../../workbench/scriptChain";
import { Button } from "../../ui/button";
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
} from "../../ui/alert-dialog";
import { useStore } from "../StoreProvider";

export const TRUST_TITLE = "This collection has scripts. Run them?";
export const SCRIPT_POWERS =
  "Scripts can read and change this collection's variables, the environment and the globals, change a request before it is sent, read its response, and send requests of their own through Zembra. They cannot reach your files, other programs or the network in any other way.";
export const TRUST_LATER = "You can change this in the collection's scripts settings.";

export function TrustDialog() {
  const { state, answerTrust } = useStore();
  const prompt = state.trustPrompt;
  const collection = state.collections.find((candidate) => candidate.id === prompt?.collectionId);
  const { collections, folders, requests } = state;
  const scripts = useMemo(
    () => (prompt ? importedScriptsOf({ collections, folders, requests }, prompt.collectionId) : []),
    [prompt, collections, folders, requests],
  );
  return (
    <AlertDialog
      open={prompt !== null}
      onOpenChange={(open) => {
        if (!open) answerTrust("dismissed");
      }}
    >
      <AlertDialogContent className="max-w-lg" onEscapeKeyDown={() => answerTrust("dismissed")}>
        <AlertDialogTitle>{TRUST_TITLE}</AlertDialogTitle>
        <AlertDialogDescription>
          {collection ? `“${collection.name}” came with these scripts. ` : ""}
          {SCRIPT_POWERS}
        </AlertDialogDescription>
        <ul
          aria-label="Scripts of the collection"
          className="max-h-48 overflow-auto rounded-md border border-slate-200 text-sm dark:border-slate-800"
        >
          {scripts.map((script, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: the list is drawn once per question
            <li key={index} className="flex justify-between gap-3 px-2 py-1 odd:bg-slate-50 dark:odd:bg-slate-900/40">
              <span className="truncate">
                {script.owner} › {PHASE_LABELS[script.phase]}
              </span>
              <span className="shrink-0 text-slate-500 tabular-nums">
                {script.lines} {script.lines === 1 ? "line" : "lines"}
              </span>
            </li>
          ))}
        </ul>
        <p className="text-xs text-slate-500 dark:text-slate-400">{TRUST_LATER}</p>
        <AlertDialogFooter>
          <Button onClick={() => answerTrust("deny")}>Don't run</Button>
          <Button variant="primary" onClick={() => answerTrust("allow")}>
            Run scripts
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
