// The benchmarks' workspace: 2,000 requests in 40 folders and 500 history
// entries, one collection, no environment.
import { spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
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

/**
 * Starts a dev server on a new data folder for writing the workspace through
 * the page's own path (`Save`); `call` answers the reply's text.
 */
export async function startSeedServer(build) {
  const folder = mkdtempSync(join(tmpdir(), "zembra-bench-seed-"));
  const token = "bench-seed-token";
  const server = spawn(join(build, "zembra-devserver"), ["--port", "0", "--data-dir", folder], {
    env: { ...process.env, ZEMBRA_DEV_TOKEN: token },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (match) resolve(match[1]);
    });
    server.once("exit", () => reject(new Error("the dev server ended before listening")));
  });
  const call = async (method, args) => {
    const response = await fetch(`${url}__bridge/call`, {
      method: "POST",
      headers: { "content-type": "application/json", "X-Zembra-Token": token },
      body: JSON.stringify({ id: `seed-${method}`, method: `main.App.${method}`, args }),
    });
    return response.text();
  };
  const stop = async () => {
    server.kill("SIGTERM");
    await new Promise((resolve) => server.once("exit", resolve));
  };
  return { folder, call, stop };
}
