// The benchmarks' workspace: 2,000 requests in 40 folders and 500 history
// entries, one collection, no environment.
import { historyEntry, savedRequest } from "../../web/tests/e2e/sidebarSupport.mjs";

export function bigWorkspace() {
  const methods = ["GET", "POST", "PUT", "PATCH", "DELETE"];
  const folders = Array.from({ length: 40 }, (_, i) => ({
    id: `fld_${i}`,
    collectionId: "col_big",
    parentId: null,
    name: `Area ${i}`,
    sortKey: String(i).padStart(4, "0"),
  }));
  const requests = Array.from({ length: 2000 }, (_, i) =>
    savedRequest(`req_${i}`, {
      name: `Operation ${i}`,
      method: methods[i % methods.length],
      url: `https://api.test/v1/items/${i}`,
      folderId: i % 5 === 0 ? null : folders[i % folders.length].id,
      sortKey: `r${String(i).padStart(5, "0")}`,
    }),
  );
  const now = Date.now();
  const history = Array.from({ length: 500 }, (_, i) =>
    historyEntry(`his_${i}`, new Date(now - i * 3_600_000).toISOString(), {
      status: [200, 201, 404, 500, 302][i % 5],
      snapshot: {
        ...historyEntry("x", "").snapshot,
        method: methods[i % methods.length],
        url: `https://api.test/v1/items/${i}?page=${i % 7}`,
      },
    }),
  );
  return {
    collections: [{ id: "col_big", workspaceId: "guest", name: "Big", sortKey: "a", variables: [] }],
    folders,
    requests,
    environments: [],
    history,
    tabs: [],
    meta: { samplesSeeded: true, activeTabId: null, environmentId: "" },
  };
}
