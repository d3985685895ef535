// The scripts of a collection or a folder, edited in place: what is typed is
// kept at once, like a request's draft edits. A collection also says here
// whether the scripts that came with its import may run.
import { useCallback, useId } from "react";
import type { ScriptPhase } from "../../model/documents";
import { importedScriptsOf } from "../../workbench/scriptChain";
import { Checkbox } from "../../ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { useStore } from "../StoreProvider";
import { ScriptsPanel } from "./ScriptsPanel";

export const RUN_IMPORTED = "Run the scripts that came with this collection";

export function ScriptsDialog() {
  const store = useStore();
  const { state, setScript, setScriptTrust, focusScript, prepareScripts } = store;
  const trustId = useId();
  const focus = state.scriptFocus;
  const shown = focus && focus.owner !== "request" ? focus : null;
  const collection =
    shown?.owner === "collection" ? state.collections.find((candidate) => candidate.id === shown.ownerId) : undefined;
  const folder =
    shown?.owner === "folder" ? state.folders.find((candidate) => candidate.id === shown.ownerId) : undefined;
  const owner = collection ?? folder;
  const home = collection ?? state.collections.find((candidate) => candidate.id === folder?.collectionId);
  const onChange = useCallback(
    (phase: ScriptPhase, source: string) => {
      if (shown) setScript(shown.owner, shown.ownerId, phase, source);
    },
    [shown, setScript],
  );
  const imported = collection ? importedScriptsOf(state, collection.id).length > 0 : false;

  return (
    <Dialog
      open={owner !== undefined}
      onOpenChange={(open) => {
        if (!open) focusScript(null);
      }}
    >
      {owner && shown ? (
        <DialogContent className="max-w-3xl">
          <DialogTitle>{`${owner.name} scripts`}</DialogTitle>
          <DialogDescription>
            {collection
              ? "These run for every request of the collection, before the scripts of its folders and requests."
              : "These run for every request of the folder, after the collection's scripts and before the request's."}
          </DialogDescription>
          <ScriptsPanel
            scripts={owner.scripts}
            ownerName={owner.name}
            onChange={onChange}
            waitsForTrust={home?.scriptTrust !== "allowed"}
            focus={shown}
            onOpen={prepareScripts}
          />
          {collection && imported ? (
            <div className="flex items-center gap-2 text-sm">
              <Checkbox
                id={trustId}
                checked={collection.scriptTrust === "allowed"}
                onCheckedChange={(checked) => setScriptTrust(collection.id, checked === true ? "allowed" : "denied")}
              />
              <label htmlFor={trustId}>{RUN_IMPORTED}</label>
            </div>
          ) : null}
        </DialogContent>
      ) : null}
    </Dialog>
  );
}
