// The push channel over the dev transport, against the real core: a large
// download's progress arrives under the call's own id while the call runs, a
// small one posts nothing, and events of other calls never reach a listener.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { TransferProgress } from "../../src/model/bridgeRecords";
import { makeCallNative } from "../../src/native/callNative";
import { EventHub, type NativeEvent, splitLines } from "../../src/native/events";
import { Core } from "../interchange/wire";

const SIZE = 3 * 1024 * 1024;
const core = new Core();
let server: Server;
let base = "";

beforeAll(async () => {
  // 3 MB in ten pieces over about half a second, so several reports fall due.
  server = createServer((request, response) => {
    if (request.url === "/small") return void response.end("small");
    response.writeHead(200, { "Content-Length": String(SIZE) });
    let sent = 0;
    const piece = Buffer.alloc(SIZE / 8, "x");
    const next = () => {
      if (sent === 8) return void response.end();
      sent += 1;
      response.write(piece);
      setTimeout(next, 60);
    };
    next();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  await core.start();
}, 20_000);

afterAll(async () => {
  await core.stop();
  await new Promise((resolve) => server.close(resolve));
});

const request = (path: string) => ({
  method: "GET",
  url: `${base}${path}`,
  headers: [],
  body: null,
  hasSecrets: false,
});

describe("events over the dev transport", () => {
  test("a large download reports its progress to its own call only", async () => {
    const callNative = makeCallNative(() => core.transport());
    const mine: NativeEvent[] = [];
    const small: NativeEvent[] = [];
    const [big, little] = await Promise.all([
      callNative("Send", [request("/big")], undefined, { onEvent: (event) => mine.push(event) }),
      callNative("Send", [request("/small")], undefined, { onEvent: (event) => small.push(event) }),
    ]);
    expect(big?.sizeBytes).toBe(SIZE);
    expect(little?.body).toBe("small");
    expect(small).toEqual([]);
    const progress = mine.filter((event) => event.event === "progress").map((event) => event.data);
    expect(progress.length).toBe(mine.length);
    expect(progress.length).toBeGreaterThanOrEqual(3);
    const done = progress.map((p: TransferProgress) => p.done);
    expect(done).toEqual([...done].sort((a, b) => a - b));
    expect(progress.at(-1)).toMatchObject({ direction: "download", done: SIZE, total: SIZE });
  });

  test("a second page's stream takes the events over from the first", async () => {
    const first = makeCallNative(() => core.transport());
    const second = makeCallNative(() => core.transport());
    const heard: string[] = [];
    await first("Send", [request("/small")], undefined, { onEvent: () => heard.push("first") });
    await second("Send", [request("/big")], undefined, { onEvent: () => heard.push("second") });
    expect(heard.length).toBeGreaterThan(0);
    expect(new Set(heard)).toEqual(new Set(["second"]));
  });
});

describe("event lines", () => {
  test.each([
    ["whole lines", "", "a\nb\n", ["a", "b"], ""],
    ["a line cut in two", "", '{"ev', [], '{"ev'],
    ["the rest of it", '{"ev', 'ent":1}\n', ['{"event":1}'], ""],
    ["blank lines between", "", "a\n\nb\nc", ["a", "b"], "c"],
  ])("%s", (_what, pending, chunk, lines, rest) => {
    expect(splitLines(pending, chunk)).toEqual({ lines, rest });
  });

  test("the hub hands each event to the listeners of its id, and drops what is not an event", () => {
    const hub = new EventHub();
    const got: unknown[] = [];
    const stop = hub.subscribe("c1", (event) => got.push(event));
    hub.subscribe("c2", () => got.push("wrong call"));
    for (const text of [
      '{"event":"progress","id":"c1","data":{"done":1}}',
      "not json",
      '{"event":5,"id":"c1"}',
      '{"event":"progress"}',
      "[1]",
    ])
      hub.deliver(text);
    stop();
    hub.deliver('{"event":"progress","id":"c1","data":{"done":2}}');
    expect(got).toEqual([{ event: "progress", data: { done: 1 } }]);
  });
});
