// A workbench wired to fakes: the bridge, the notice area, the readers, a
// clock and a counting UUID source.
import type { Workspace } from "../../src/model/bridgeRecords";
import type { InterchangeReaders } from "../../src/workbench/interchangeSeams";
import type { Notice } from "../../src/workbench/notices";
import { initialState } from "../../src/workbench/state";
import { createWorkbench, type WorkbenchDeps } from "../../src/workbench/workbench";
import { emptyWorkspace, fakeNative } from "./fakeNative";
import { countingUuids } from "./fixtures";

export const NOW = Date.UTC(2026, 0, 2, 3, 4, 5, 678);

export function harness(
  workspace: Workspace = emptyWorkspace(),
  readers: Partial<InterchangeReaders> = {},
  extra: Pick<WorkbenchDeps, "scriptTimeLimitMs"> = {},
) {
  const native = fakeNative();
  native.workspace = workspace;
  const notices: Notice[] = [];
  const stored = new Map<string, string>();
  const workbench = createWorkbench(
    {
      native: native.call,
      notify: (notice) => notices.push(notice),
      readers: {
        parseCurl: () => ({ ok: false, message: "This cURL command could not be parsed." }),
        importLocally: () => Promise.reject(new Error("no importer")),
        readEnvironmentFile: () => {
          throw new Error("no reader");
        },
        ...readers,
      },
      checkAccount: async () => null,
      storage: { setItem: (key, value) => stored.set(key, value) },
      now: () => NOW,
      uuid: countingUuids(),
      ...extra,
    },
    initialState(true),
  );
  return {
    native,
    notices,
    stored,
    workbench,
    ops: workbench.operations,
    state: () => workbench.store.getState(),
  };
}
