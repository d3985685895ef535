// The collection runner's panel: a run's setup, or a run, the one going on or
// one the workspace kept.
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { useStore } from "../StoreProvider";
import { RunSetup } from "./RunSetup";
import { RunView } from "./RunView";

export function RunnerDialog() {
  const store = useStore();
  const { runner, liveRun, runs } = store.state;
  if (!runner) return null;
  const shown =
    runner.shownRunId === null
      ? null
      : liveRun?.id === runner.shownRunId
        ? liveRun
        : (runs.find((run) => run.id === runner.shownRunId) ?? null);
  const collection = store.state.collections.find((c) => c.id === runner.collectionId);
  return (
    <Dialog open onOpenChange={(open) => !open && store.closeRunner()}>
      <DialogContent
        className="w-[64rem] max-w-[95vw] sm:max-w-[95vw]"
        aria-describedby={undefined}
        data-testid="runner"
      >
        <DialogTitle>{shown ? `Run of ${shown.target}` : `Run ${collection?.name ?? "collection"}`}</DialogTitle>
        {collection ? null : <DialogDescription>This collection is no longer in the workspace.</DialogDescription>}
        {shown ? <RunView run={shown} /> : collection ? <RunSetup collection={collection} /> : null}
      </DialogContent>
    </Dialog>
  );
}
