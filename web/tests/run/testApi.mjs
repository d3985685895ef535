// The loopback API of the runner's tests, as the core's suites have it
// (core/tests/run/test_api.h): log in for a token, list and create items with
// it, a health check that reports a failure, a slow report, and "ok" for any
// other path. Also the collection file those suites run, with the API's
// address, the password and the command line's run of it for comparison.
import { spawn, spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const coreRunTests = join(here, "..", "..", "..", "core", "tests", "run");
export const JUNIT_SCHEMA = join(coreRunTests, "junit.xsd");
export const API_PASSWORD = "s3cret-pw";
const TOKEN = "tok-42";
export const SLOW_MS = 400;

export async function startTestApi() {
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => {
      body += chunk;
    });
    request.on("end", () => {
      const json = (status, value) => {
        response.writeHead(status, { "content-type": "application/json" });
        response.end(JSON.stringify(value));
      };
      const authorised = request.headers.authorization === `Bearer ${TOKEN}`;
      if (request.method === "POST" && request.url === "/login")
        return body.includes(`"password":"${API_PASSWORD}"`) ? json(200, { token: TOKEN }) : json(401, { error: "no" });
      if (request.url === "/items" && !authorised) return json(401, { error: "no token" });
      if (request.method === "GET" && request.url === "/items") return json(200, [{ id: 1 }, { id: 2 }]);
      if (request.method === "POST" && request.url === "/items") return json(201, { id: 3 });
      if (request.url === "/check") return json(200, { healthy: false });
      if (request.url === "/slow") return setTimeout(() => json(200, { ready: true }), SLOW_MS);
      response.writeHead(200);
      response.end("ok");
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { base: `http://127.0.0.1:${port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}

/** The core suites' collection with scripts, carrying the API's address and the password as its variables. */
export function testApiCollection(base) {
  const collection = JSON.parse(
    readFileSync(join(coreRunTests, "fixtures", "test-api.postman_collection.json"), "utf8"),
  );
  collection.variable = [
    ...collection.variable,
    { key: "base", value: base },
    { key: "password", value: API_PASSWORD },
  ];
  return collection;
}

/**
 * `zembra run` of the built executable: its exit status and the reports it
 * wrote. Not waited for synchronously: the test API answers from this process.
 */
export async function zembraRun(dir, collectionPath, dataPath = null) {
  const build = process.env.ZEMBRA_BUILD ?? join(here, "..", "..", "..", "build");
  const junit = join(dir, "cli.xml");
  const jsonPath = join(dir, "cli.json");
  const child = spawn(
    join(build, "zembra"),
    [
      "run",
      collectionPath,
      ...(dataPath ? ["--iteration-data", dataPath] : []),
      "--reporters",
      "json,junit",
      "--reporter-json-export",
      jsonPath,
      "--reporter-junit-export",
      junit,
      "--quiet",
    ],
    {
      env: { PATH: "/usr/bin:/bin", HOME: dir, ZEMBRA_DATA_DIR: join(dir, "cli-data") },
      stdio: ["ignore", "ignore", "pipe"],
    },
  );
  let stderr = "";
  child.stderr.on("data", (chunk) => {
    stderr += chunk;
  });
  const status = await new Promise((resolve) => child.on("exit", resolve));
  if (status !== 0 && status !== 1) throw new Error(`zembra run ended with ${status}: ${stderr}`);
  return { status, stderr, junit: readFileSync(junit, "utf8"), json: readFileSync(jsonPath, "utf8") };
}

/** The JUnit with its times taken out: two runs of the same collection give the same text. */
export function timeless(junit) {
  return junit.replace(/ time="[0-9.]+"/g, "");
}

/** The JSON report's results and counts, without what the clock decides. */
export function timelessJson(text) {
  const report = JSON.parse(text);
  // Ids are made by each import of the file.
  const results = report.results.map(({ timeMs: _t, phases: _p, requestId: _i, ...rest }) => rest);
  const { averageMs: _a, minMs: _n, maxMs: _x, p95Ms: _9, phases: _ph, durationMs: _d, ...counts } = report.summary;
  return JSON.stringify({ ...report, results, summary: counts });
}

/** xmllint's verdict on a JUnit text against the schema the core's suites use. */
export function validJunit(dir, name, text) {
  const path = join(dir, name);
  writeFileSync(path, text);
  const checked = spawnSync("xmllint", ["--noout", "--schema", JUNIT_SCHEMA, path], { encoding: "utf8" });
  return { ok: checked.status === 0, output: checked.stderr };
}
