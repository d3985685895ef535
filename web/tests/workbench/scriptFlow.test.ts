// The send flow with its scripts, run for real: the scripts in the core's
// script helper, the sends through the core's engine to a loopback service.
// What only the whole flow shows: the order of the chain, a token one send's
// script keeps used by the next send, a header a script adds arriving at the
// server, and what a failing script stops or keeps.
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { RequestDraft, Scripts, Variable } from "../../src/model/documents";
import type { VariableChange } from "../../src/model/scriptJob";
import { blankDraft } from "../../src/workbench/drafts";
import { applyVariableChanges } from "../../src/workbench/scopeChanges";
import {
  type FlowHost,
  type FlowInput,
  type FlowScopes,
  type LastingScope,
  NEXT_REQUEST_IGNORED,
  NO_ENVIRONMENT,
  runScriptedSend,
  type ScriptOwner,
} from "../../src/workbench/scriptFlow";
import { Core } from "../interchange/wire";

interface Arrived {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

const arrived: Arrived[] = [];
let server: Server;
let base = "";
const core = new Core();

function serve(request: Arrived): { status: number; body: unknown } {
  if (request.url === "/login") {
    const good = request.method === "POST" && request.body === '{"user":"ann"}';
    return good ? { status: 200, body: { token: "tok-123", expiresIn: 3600 } } : { status: 401, body: {} };
  }
  if (request.url === "/me") {
    const good = request.headers.authorization === "Bearer tok-123";
    return good ? { status: 200, body: { name: "Ann" } } : { status: 401, body: { error: "no token" } };
  }
  return { status: 200, body: { path: request.url } };
}

beforeAll(async () => {
  server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk: Buffer) => {
      body += chunk.toString();
    });
    request.on("end", () => {
      const seen = { method: request.method ?? "", url: request.url ?? "", headers: request.headers, body };
      arrived.push(seen);
      const answer = serve(seen);
      response.writeHead(answer.status, { "Content-Type": "application/json" });
      response.end(JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no port");
  base = `http://127.0.0.1:${address.port}`;
  await core.start();
}, 30_000);

afterAll(async () => {
  await core.stop();
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

/** The host of the page, with the workbench's scopes kept in this test. */
function hostFor(scopes: FlowScopes) {
  const kept: { scope: LastingScope; changes: readonly VariableChange[] }[] = [];
  const host: FlowHost = {
    runScript: async (job) => ({ kind: "outcome", outcome: await core.call("RunScript", [job]) }),
    send: async (request) => {
      const response = await core.call("Send", [request]);
      return response ? { kind: "response", response } : { kind: "cancelled" };
    },
    keepChanges(scope, changes) {
      kept.push({ scope, changes });
      if (scope === "environment" && scopes.environment) {
        scopes.environment = applyVariableChanges(scopes.environment, changes);
      } else if (scope !== "environment") {
        scopes[scope] = applyVariableChanges(scopes[scope], changes);
      }
    },
  };
  return { host, kept };
}

function variable(key: string, value: string, secret = false): Variable {
  return { key, value, enabled: true, secret };
}

function scripts(preRequest?: string, postResponse?: string): Scripts {
  return {
    ...(preRequest === undefined ? {} : { preRequest: { source: preRequest } }),
    ...(postResponse === undefined ? {} : { postResponse: { source: postResponse } }),
  };
}

function input(draft: Partial<RequestDraft>, chain: ScriptOwner[], scopes: FlowScopes): FlowInput {
  return {
    draft: { ...blankDraft("col_1", 0), url: "{{base}}/items", ...draft },
    chain,
    scopes,
    requestId: "req_1",
    requestName: "Request",
    single: true,
  };
}

function newScopes(): FlowScopes {
  return { environment: [variable("base", base)], collection: [], globals: [] };
}

describe("a send with its scripts", () => {
  test("a login script keeps the token, and the next send uses it", async () => {
    const scopes: FlowScopes = {
      environment: [variable("base", base), variable("token", "", true)],
      collection: [],
      globals: [],
    };
    const { host, kept } = hostFor(scopes);
    const login = await runScriptedSend(
      input(
        { method: "POST", url: "{{base}}/login", body: { mode: "json", content: '{"user":"ann"}' } },
        [
          {
            kind: "request",
            id: "req_login",
            name: "Login",
            scripts: scripts(undefined, 'pm.environment.set("token", pm.response.json().token);'),
          },
        ],
        scopes,
      ),
      host,
    );
    expect(login.kind).toBe("response");
    // The key was secret in its scope: so is the value the script kept, and it is sealed when saved.
    expect(kept).toEqual([{ scope: "environment", changes: [{ key: "token", value: "tok-123", secret: true }] }]);
    expect(scopes.environment?.find((row) => row.key === "token")).toMatchObject({
      value: "tok-123",
      secret: true,
      secretEdit: "set",
    });

    const me = await runScriptedSend(
      input(
        { url: "{{base}}/me", headers: [{ key: "Authorization", value: "Bearer {{token}}", enabled: true }] },
        [
          {
            kind: "request",
            id: "req_me",
            name: "Me",
            scripts: scripts(undefined, 'pm.test("signed in", () => pm.response.to.have.status(200));'),
          },
        ],
        scopes,
      ),
      host,
    );
    expect(me.kind === "response" && me.response.status).toBe(200);
    expect(me.kind === "response" && me.report.tests).toEqual([{ name: "signed in", status: "passed", message: "" }]);
  });

  test("collection, folder and request scripts run in that order around the send; the script's headers go out", async () => {
    const step = (name: string) => `pm.variables.set("trail", (pm.variables.get("trail") || "") + "${name};");`;
    const chain: ScriptOwner[] = [
      { kind: "collection", id: "col_1", name: "Shop", scripts: scripts(step("c-pre"), step("c-post")) },
      { kind: "folder", id: "fld_1", name: "Items", scripts: scripts(step("f-pre"), step("f-post")) },
      {
        kind: "request",
        id: "req_1",
        name: "List",
        scripts: scripts(
          `${step("r-pre")}\npm.request.headers.add({ key: "X-Trail", value: "{{trail}}" });`,
          `${step("r-post")}\npm.test("trail", () => pm.expect(pm.variables.get("trail")).to.equal("c-pre;f-pre;r-pre;c-post;f-post;r-post;"));`,
        ),
      },
    ];
    arrived.length = 0;
    const result = await runScriptedSend(input({}, chain, newScopes()), hostFor(newScopes()).host);
    expect(result.kind).toBe("response");
    // Checked at the server: the header the script added, its reference filled from the send's own variables.
    expect(arrived[0]?.headers["x-trail"]).toBe("c-pre;f-pre;r-pre;");
    expect(result.kind === "response" && result.report).toMatchObject({
      ran: 6,
      testsRan: true,
      tests: [{ name: "trail", status: "passed" }],
    });
    // The history keeps what was sent: the draft with the script's header.
    expect(result.kind === "response" && result.sent.headers).toContainEqual({
      key: "X-Trail",
      value: "{{trail}}",
      enabled: true,
    });
  });

  test("a pre-request script that fails stops the send with its place; nothing is sent", async () => {
    arrived.length = 0;
    const result = await runScriptedSend(
      input(
        {},
        [
          { kind: "folder", id: "fld_1", name: "Items", scripts: scripts("const a = 1;\nconst b = ;") },
          { kind: "request", id: "req_1", name: "List", scripts: scripts(undefined, 'pm.test("never", () => {});') },
        ],
        newScopes(),
      ),
      hostFor(newScopes()).host,
    );
    expect(result.kind).toBe("stopped");
    expect(result.kind === "stopped" && result.report.failure).toMatchObject({
      source: { owner: "folder", ownerId: "fld_1", phase: "preRequest", name: "Items › Pre-request" },
      failure: { kind: "script", line: 2 },
    });
    expect(result.kind === "stopped" && result.report.ran).toBe(1);
    expect(arrived).toEqual([]);
  });

  test("a post-response script that throws keeps the response; later scripts do not run", async () => {
    const result = await runScriptedSend(
      input(
        {},
        [
          { kind: "collection", id: "col_1", name: "Shop", scripts: scripts(undefined, "undefinedThing.call();") },
          { kind: "request", id: "req_1", name: "List", scripts: scripts(undefined, 'pm.test("later", () => {});') },
        ],
        newScopes(),
      ),
      hostFor(newScopes()).host,
    );
    expect(result.kind === "response" && result.response.status).toBe(200);
    expect(result.kind === "response" && result.report.failure).toMatchObject({
      source: { name: "Shop › Post-response" },
      failure: { kind: "script", line: 1, message: expect.stringContaining("undefinedThing") },
    });
    expect(result.kind === "response" && result.report.tests).toEqual([]);
  });

  test("a single send notes what it cannot honour: setNextRequest, and an environment that is not selected", async () => {
    const scopes: FlowScopes = { environment: null, collection: [variable("base", base)], globals: [] };
    const { host, kept } = hostFor(scopes);
    const result = await runScriptedSend(
      input(
        {},
        [
          {
            kind: "request",
            id: "req_1",
            name: "List",
            scripts: scripts(
              undefined,
              'pm.environment.set("a", "1"); pm.globals.set("seen", "yes"); pm.execution.setNextRequest("Other");',
            ),
          },
        ],
        scopes,
      ),
      host,
    );
    expect(result.kind === "response" && result.report.console).toEqual([
      { kind: "note", text: NO_ENVIRONMENT },
      { kind: "note", text: NEXT_REQUEST_IGNORED },
    ]);
    expect(result.kind === "response" && result.report.nextRequest).toBeUndefined();
    expect(kept).toEqual([{ scope: "globals", changes: [{ key: "seen", value: "yes", secret: false }] }]);
  });

  test("an unknown variable fails the preparation, after the pre-request scripts, and never reaches the core", async () => {
    arrived.length = 0;
    const result = await runScriptedSend(
      input(
        { url: "{{base}}/{{nope}}" },
        [{ kind: "request", id: "", name: "Draft", scripts: scripts("1;") }],
        newScopes(),
      ),
      hostFor(newScopes()).host,
    );
    expect(result).toMatchObject({
      kind: "failed",
      // Its own code, so that the pane offers to open the environment.
      error: { code: "unknown_variable", message: "Unknown variable '{{nope}}'." },
    });
    expect(result).not.toHaveProperty("left");
    expect(arrived).toEqual([]);
  });
});
