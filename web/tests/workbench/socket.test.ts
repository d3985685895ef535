import { describe, expect, test } from "vitest";
import type { RequestDraft } from "../../src/model/documents";
import { DEFAULT_TRANSPORT } from "../../src/model/transport";
import type { SocketEntry } from "../../src/model/websocket";
import { blankSocketDraft, draftFromRequest, draftFromSnapshot, historySnapshotOf } from "../../src/workbench/drafts";
import { prepareSocket, SOCKET_AUTH_UNSUPPORTED, SOCKET_URL_NEEDED } from "../../src/workbench/socket/prepareSocket";
import { SocketLog } from "../../src/workbench/socket/socketLog";
import { draftTitle } from "../../src/workbench/titles";
import { variable } from "./fixtures";

function entries(from: number, count: number): SocketEntry[] {
  return Array.from({ length: count }, (_, index) => ({
    incoming: true,
    kind: "text" as const,
    at: 0,
    size: 0,
    text: `m${from + index}`,
  }));
}

describe("the message log", () => {
  test("keeps the newest messages up to its bound, counting those it dropped", () => {
    const log = new SocketLog(5);
    let announced = 0;
    log.subscribe(() => {
      announced += 1;
    });
    log.append(entries(0, 3));
    log.append(entries(3, 4));
    expect(announced).toBe(2);
    expect(log.size).toBe(5);
    expect(log.total).toBe(7);
    expect(log.at(0)?.text).toBe("m2");
    log.clear();
    expect(log.size).toBe(0);
    expect(log.total).toBe(7);
  });

  test("a search keeps its matches as messages arrive, and starts over when the text changes", () => {
    const log = new SocketLog();
    log.append(entries(0, 20));
    expect(log.matching("M1")).toEqual([1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19]);
    log.append([...entries(100, 1), { incoming: false, kind: "binary", at: 0, size: 1, base64: "EQ==" }]);
    expect(log.matching("m1")).toEqual([1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]);
    // Binary is searched as the hex the row shows.
    expect(log.matching("11")).toEqual([11, 21]);
    expect(log.matching("")).toBeNull();
  });

  test("trimming the front keeps matches true to the messages left", () => {
    const log = new SocketLog(4);
    log.append(entries(0, 4));
    expect(log.matching("m0")).toEqual([0]);
    log.append(entries(4, 2));
    expect(log.matching("m0")).toEqual([]);
    expect(log.matching("m5")).toEqual([3]);
  });
});

describe("a WebSocket draft made ready to connect", () => {
  const sources = [{ variables: [variable("host", "127.0.0.1:9001"), variable("token", "t0k", { secret: true })] }];

  function draft(fields: Partial<RequestDraft>): RequestDraft {
    return { ...blankSocketDraft("col_1", 0), ...fields };
  }

  test("fills variables, applies the auth as a header and offers the subprotocols", () => {
    const prepared = prepareSocket(
      draft({
        url: "ws://{{host}}/chat?room=1",
        headers: [{ key: "X-Trace", value: "{{host}}", enabled: true }],
        auth: { type: "bearer", token: "{{token}}", hasValue: true, secretEdit: "keep" },
        websocket: {
          protocols: ["json", "chat"],
          compose: { id: "compose", name: "", format: "text", content: "" },
          saved: [],
        },
      }),
      sources,
      DEFAULT_TRANSPORT,
      "ws_1",
    );
    expect(prepared.ok && prepared.value).toMatchObject({
      id: "ws_1",
      url: "ws://127.0.0.1:9001/chat?room=1",
      headers: [
        { name: "X-Trace", value: "127.0.0.1:9001" },
        { name: "Authorization", value: "Bearer t0k" },
      ],
      protocols: ["json", "chat"],
      transport: { verify: true },
    });
  });

  test("an authorisation the core works out per request is refused in words", () => {
    const digest = {
      type: "digest" as const,
      username: "u",
      password: "p",
      hasValue: true,
      secretEdit: "keep" as const,
    };
    expect(prepareSocket(draft({ url: "ws://h.test/", auth: digest }), [], DEFAULT_TRANSPORT, "ws_1")).toEqual({
      ok: false,
      message: SOCKET_AUTH_UNSUPPORTED,
    });
  });

  test.each([
    ["localhost:8080/feed", { ok: true, url: "ws://localhost:8080/feed" }],
    ["wss://api.test/feed", { ok: true, url: "wss://api.test/feed" }],
    ["https://api.test/feed", { ok: false, message: SOCKET_URL_NEEDED }],
    ["", { ok: false, message: "Enter a URL." }],
  ] as const)("%j", (url, expected) => {
    const prepared = prepareSocket(draft({ url }), [], DEFAULT_TRANSPORT, "ws_1");
    if (expected.ok) expect(prepared.ok && prepared.value.url).toBe(expected.url);
    else expect(prepared).toEqual({ ok: false, message: expected.message });
  });
});

describe("a WebSocket request kept with the collection", () => {
  test("keeps its kind, subprotocols and drafts when it is saved and opened again", () => {
    const socket = blankSocketDraft("col_1", 0);
    const parts = {
      protocols: ["json"],
      compose: { id: "compose", name: "", format: "json" as const, content: '{"a":1}' },
      saved: [{ id: "msg_1", name: "Hello", format: "text" as const, content: "hello" }],
    };
    const reopened = draftFromRequest({ ...socket, websocket: parts, url: "ws://h.test/", id: "req_1" });
    expect(reopened.kind).toBe("websocket");
    expect(reopened.websocket).toEqual(parts);
    expect(reopened.websocket).not.toBe(parts);
    expect(draftTitle(reopened)).toBe("WS h.test");
  });

  test("history keeps the kind and subprotocols, never the auth's secret or the kept drafts", () => {
    const socket = {
      ...blankSocketDraft("col_1", 0),
      url: "wss://h.test/feed",
      auth: { type: "bearer" as const, token: "s3cr3t", hasValue: true, secretEdit: "keep" as const },
      websocket: {
        protocols: ["json"],
        compose: { id: "compose", name: "", format: "text" as const, content: "typed" },
        saved: [{ id: "msg_1", name: "Hello", format: "text" as const, content: "hello" }],
      },
    };
    const snapshot = historySnapshotOf(socket);
    expect(JSON.stringify(snapshot)).not.toContain("s3cr3t");
    expect(snapshot.websocket).toEqual({
      protocols: ["json"],
      compose: expect.objectContaining({ content: "" }),
      saved: [],
    });
    const reopened = draftFromSnapshot(snapshot, "col_1", null);
    expect(reopened.kind).toBe("websocket");
    expect(reopened.websocket?.protocols).toEqual(["json"]);
  });

  test("a request stored before the kind existed opens as an HTTP request", () => {
    const { kind: _kind, websocket: _parts, ...stored } = { ...blankSocketDraft("col_1", 0), id: "req_1" };
    const reopened = draftFromRequest(stored);
    expect("kind" in reopened).toBe(false);
    expect("websocket" in reopened).toBe(false);
  });
});
