import { describe, expect, test } from "vitest";
import { createFormatClient, type WorkerPort } from "../../../src/views/viewer/formatClient";
import { answerFormatRequest, type FormatReply, type FormatRequest } from "../../../src/views/viewer/formatRequest";
import { prettyJson } from "../../../src/views/viewer/prettyJson";

describe("pretty JSON", () => {
  test.each([
    ["an object", '{"a":1,"b":[true,null]}', JSON.stringify({ a: 1, b: [true, null] }, null, 2)],
    ["nested empties", '{"a":{},"b":[ ],"c":[{}]}', '{\n  "a": {},\n  "b": [],\n  "c": [\n    {}\n  ]\n}'],
    ["a scalar", " 42 ", "42"],
    ["strings with braces, quotes and escapes", '["{,:}", "a\\"b", "c\\\\"]', '[\n  "{,:}",\n  "a\\"b",\n  "c\\\\"\n]'],
    ["blanks between tokens", '{ "a" :\n\t1 , "b":2 }', '{\n  "a": 1,\n  "b": 2\n}'],
  ])("%s", (_, text, pretty) => expect(prettyJson(text)).toBe(pretty));

  test("numbers and escapes keep their literal text", () => {
    expect(prettyJson('{"id":12345678901234567890,"e":1.50E+3,"s":"\\u00e9"}')).toBe(
      '{\n  "id": 12345678901234567890,\n  "e": 1.50E+3,\n  "s": "\\u00e9"\n}',
    );
  });

  test.each([["not json"], ['{"a":1'], [""], ["<html></html>"]])("%j is returned unchanged", (text) => {
    expect(prettyJson(text)).toBe(text);
  });

  test("matches the engine's own indentation on a varied document", () => {
    const value = { list: Array.from({ length: 50 }, (_, i) => ({ i, name: `n${i}`, tags: i % 3 ? [] : ["x", "y"] })) };
    expect(prettyJson(JSON.stringify(value))).toBe(JSON.stringify(value, null, 2));
  });
});

describe("format requests", () => {
  test("a pretty request answers the formatted text with its line offsets", () => {
    const reply = answerFormatRequest({ id: 7, text: '{"a":1}', pretty: true, language: null });
    expect(reply.id).toBe(7);
    expect(reply.text).toBe('{\n  "a": 1\n}');
    expect([...reply.offsets]).toEqual([0, 2, 11]);
  });

  test("a plain request only splits the text into lines", () => {
    const reply = answerFormatRequest({ id: 1, text: '{"a":1}\n', pretty: false, language: null });
    expect(reply.text).toBe('{"a":1}\n');
    expect([...reply.offsets]).toEqual([0, 8]);
  });
});

// A worker that runs the real protocol in this thread; replies are released when the test says.
function inThreadWorker() {
  const requests: FormatRequest[] = [];
  let starts = 0;
  const port: WorkerPort = {
    onmessage: null,
    onerror: null,
    postMessage(message) {
      requests.push(message);
    },
  };
  const reply = (id: number) => {
    const request = requests.find((r) => r.id === id);
    if (!request) throw new Error(`no request ${id}`);
    port.onmessage?.({ data: answerFormatRequest(request) } as MessageEvent<FormatReply>);
  };
  const start = () => {
    starts += 1;
    return port;
  };
  return { port, requests, reply, start, starts: () => starts };
}

describe("the format client", () => {
  test("numbers requests from 1, starts one worker, and matches replies to callers in any order", async () => {
    const worker = inThreadWorker();
    const client = createFormatClient(worker.start);
    const first = client.format("[1]", true);
    const second = client.format("a\nb", false);
    expect(worker.requests.map((r) => r.id)).toEqual([1, 2]);
    expect(worker.starts()).toBe(1);
    worker.reply(2);
    worker.reply(1);
    await expect(second).resolves.toMatchObject({ text: "a\nb" });
    await expect(first).resolves.toMatchObject({ text: "[\n  1\n]" });
  });

  test("a reply for no waiting caller is ignored", async () => {
    const worker = inThreadWorker();
    const client = createFormatClient(worker.start);
    const answer = client.format("1", false);
    worker.reply(1);
    worker.reply(1);
    await expect(answer).resolves.toMatchObject({ text: "1" });
  });

  test("a failing worker fails the waiting callers instead of leaving them waiting", async () => {
    const worker = inThreadWorker();
    const client = createFormatClient(worker.start);
    const answer = client.format("1", false);
    worker.port.onerror?.({ message: "script blocked" } as ErrorEvent);
    await expect(answer).rejects.toThrow("script blocked");
  });

  test("a worker that cannot be created fails the call", async () => {
    const client = createFormatClient(() => {
      throw new Error("no workers here");
    });
    await expect(client.format("1", false)).rejects.toThrow("no workers here");
  });
});
