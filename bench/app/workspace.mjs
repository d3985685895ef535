// The benchmarks' workspaces: a small one (2,000 bare requests in 40 folders
// and 500 history entries, one collection, no environment, 0.67 MB) and the
// store bench's heavy one in the page's own shapes (bench/store/
// workspace_generator.h: 2,000 requests with 3.5 KB bodies, 500 history
// entries, 50 open tabs, 20 environments, about 10.5 MB, a quarter of the
// requests and some variables holding secrets).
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

const WORDS = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta"];

/** `bytes` of words from `seed`, the same text the store bench's generator makes. */
function filler(bytes, seed) {
  let text = "";
  let at = BigInt(seed);
  while (text.length < bytes) {
    text += WORDS[Number(at % 7n)] + (at % 5n === 0n ? ", " : " ");
    at = (at * 1103515245n + 12345n) % 2n ** 64n;
  }
  return text.slice(0, bytes);
}

const rows = (count, seed) =>
  Array.from({ length: count }, (_, i) => ({ key: `X-Header-${i}`, value: filler(40, seed + i), enabled: true }));

function auth(n) {
  if (n % 4 === 0) return { type: "bearer", token: `secret-token-${n}-abcdef0123456789`, hasValue: true, secretEdit: "set" };
  if (n % 4 === 1) return { type: "bearer", token: "{{token}}", hasValue: true, secretEdit: "set" };
  return { type: "none" };
}

const body = (n) => ({ mode: "json", content: JSON.stringify({ payload: filler(3500, n), count: n }) });

const requestPart = (n, url) => ({ method: "POST", url, params: rows(2, n + 7), headers: rows(4, n), body: body(n), auth: auth(n) });

export function heavyWorkspace() {
  const variable = (key, value, secret) => ({ key, value, enabled: true, secret });
  const collections = Array.from({ length: 10 }, (_, c) => ({
    id: `col${c}`,
    workspaceId: "guest",
    name: `Collection ${c}`,
    sortKey: `a${c}`,
    variables: [variable("base", "https://api.example.test", false), variable("token", `collection-secret-${c}`, true)],
  }));
  const folders = collections.flatMap((_, c) =>
    Array.from({ length: 5 }, (_, f) => ({
      id: `fld${c}_${f}`,
      collectionId: `col${c}`,
      parentId: null,
      name: `Folder ${f}`,
      sortKey: String(f),
    })),
  );
  const requests = Array.from({ length: 2000 }, (_, n) => ({
    id: `req${n}`,
    name: `Request ${n}`,
    ...requestPart(n, `{{base}}/v1/items/${n}`),
    collectionId: `col${n % 10}`,
    folderId: `fld${n % 10}_${n % 5}`,
    sortKey: `m${n}`,
    formatVersion: 1,
  }));
  const environments = Array.from({ length: 20 }, (_, e) => ({
    id: `env${e}`,
    workspaceId: "guest",
    name: `Environment ${e}`,
    variables: Array.from({ length: 30 }, (_, v) =>
      v % 6 === 0 ? variable(`var${v}`, `env-secret-${e}-${v}`, true) : variable(`var${v}`, filler(30, v), false),
    ),
  }));
  const history = Array.from({ length: 500 }, (_, h) => ({
    id: `his_${h}`,
    userId: "",
    workspaceId: "guest",
    requestId: `req${h}`,
    status: 200,
    timeMs: 12,
    sizeBytes: 1234,
    snapshot: { ...requestPart(h, `https://api.example.test/v1/items/${h}`), auth: { type: "none" } },
    at: new Date(Date.UTC(2026, 0, 1) - h * 60_000).toISOString(),
  }));
  const tabs = Array.from({ length: 50 }, (_, t) => ({
    id: `tab${t}`,
    requestId: `req${t}`,
    name: `Tab ${t}`,
    dirty: false,
    draft: { ...requests[t], id: undefined },
  }));
  for (const tab of tabs) delete tab.draft.id;
  return {
    collections,
    folders,
    requests,
    environments,
    history,
    tabs,
    meta: { samplesSeeded: true, activeTabId: "tab0", environmentId: "env0" },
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
