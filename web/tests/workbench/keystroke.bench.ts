// A keystroke in the URL field and the snapshot the save queue then builds,
// with a large workspace in memory.
import { bench, describe } from "vitest";
import { draftFromRequest } from "../../src/workbench/drafts";
import { savedSnapshotOf, workspaceRecordOf } from "../../src/workbench/persistence";
import { workbenchReducer } from "../../src/workbench/reducer";
import { makeTab } from "../../src/workbench/state";
import { collection, request, stateWith } from "./fixtures";

const requests = Array.from({ length: 2000 }, (_, i) =>
  request(`req_${i}`, {
    collectionId: `col_${i % 20}`,
    url: `https://api.example.test/items/${i}`,
    headers: [{ key: "Accept", value: "application/json", enabled: true }],
    seeded: i < 3,
  }),
);
const tabs = requests.slice(0, 50).map((r, i) => makeTab(`tab_${i + 1}`, draftFromRequest(r), { requestId: r.id }));
let state = stateWith({
  collections: Array.from({ length: 20 }, (_, i) => collection(`col_${i}`)),
  requests,
  tabs,
  activeTabId: "tab_25",
});
let typed = 0;

describe("workbench with 2,000 requests and 50 tabs", () => {
  bench("patch-draft keystroke", () => {
    typed += 1;
    state = workbenchReducer(state, {
      type: "patch-draft",
      tabId: "tab_25",
      patch: { url: `https://x.test/${typed}` },
    });
  });

  bench("saved snapshot and Workspace record", () => {
    workspaceRecordOf(savedSnapshotOf(state));
  });

  bench("the record serialised as the bridge sends it", () => {
    JSON.stringify([workspaceRecordOf(savedSnapshotOf(state))]);
  });
});
