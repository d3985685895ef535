// The workspace's global variables, shown beside the environment: the lowest
// of the scopes, read by every request and set by scripts with pm.globals.
import { globalsOf } from "../../workbench/state";
import { useStore } from "../StoreProvider";
import { VariableTable } from "./VariableTable";

export const GLOBALS_NOTE =
  "Global variables apply to every request of the workspace when neither the environment nor the collection has the name. Scripts set them with pm.globals.";

export function GlobalsEditor() {
  const store = useStore();
  const globals = globalsOf(store.state);
  return (
    <section data-slot="globals-editor" aria-label="Globals" className="flex flex-col gap-4 p-6 pt-2">
      <header>
        <h2 className="text-lg font-semibold">Globals</h2>
        <p className="text-sm text-slate-500 dark:text-slate-400">{GLOBALS_NOTE}</p>
      </header>
      <VariableTable
        rows={globals?.variables ?? []}
        onChange={store.setGlobals}
        idPrefix="globals"
        revealedSecret={store.state.revealedSecret}
        onReveal={store.revealSecret}
      />
    </section>
  );
}
