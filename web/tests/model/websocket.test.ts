import { describe, expect, test } from "vitest";
import {
  emptyCompose,
  endedSentence,
  entryText,
  messageProblem,
  methodShown,
  outgoingOf,
  protocolsFromText,
  type SocketMessageDraft,
} from "../../src/model/websocket";

function message(fields: Partial<SocketMessageDraft>): SocketMessageDraft {
  return { ...emptyCompose(), ...fields };
}

describe("a message before it is sent", () => {
  test.each([
    ["text", "anything at all", null],
    ["text", "", null],
    ["json", '{"a": [1, 2]}', null],
    ["json", "  ", "Write the JSON to send."],
    ["json", '{"a": ', /^The message is not valid JSON: .+\.$/],
    ["json", "{'a': 1}", /^The message is not valid JSON/],
    ["binary", "AAEC/w==", null],
    ["binary", "AAEC\n/w==", null],
    ["binary", "", "Give the bytes as base64, or choose a file."],
    ["binary", "AAE", "The bytes are not valid base64."],
    ["binary", "AA=C", "The bytes are not valid base64."],
  ] as const)("%s %j", (format, content, problem) => {
    const found = messageProblem(message({ format, content }));
    if (problem === null) expect(found).toBeNull();
    else if (typeof problem === "string") expect(found).toBe(problem);
    else expect(found).toMatch(problem);
  });

  test("a binary message read from a file needs no base64", () => {
    expect(messageProblem(message({ format: "binary", file: "/tmp/a.bin" }))).toBeNull();
    expect(outgoingOf(message({ format: "binary", file: "/tmp/a.bin", content: "ignored" }))).toEqual({
      kind: "binary",
      file: "/tmp/a.bin",
    });
    expect(outgoingOf(message({ format: "binary", content: "AA\nEC" }))).toEqual({ kind: "binary", base64: "AAEC" });
    // JSON goes out as the text typed, so numbers keep their digits.
    expect(outgoingOf(message({ format: "json", content: '{"n": 12345678901234567890}' }))).toEqual({
      kind: "text",
      text: '{"n": 12345678901234567890}',
    });
  });
});

test("subprotocols are listed by commas or spaces, each once", () => {
  expect(protocolsFromText(" chat, json  mqtt,,chat ")).toEqual(["chat", "json", "mqtt"]);
  expect(protocolsFromText("")).toEqual([]);
});

test("the log shows text as it is and binary as hex", () => {
  expect(entryText({ incoming: true, kind: "text", at: 0, size: 2, text: "hé" })).toBe("hé");
  expect(entryText({ incoming: true, kind: "binary", at: 0, size: 4, base64: "AAEC/w==" })).toBe("00 01 02 ff");
});

test.each([
  [{ code: 4001, reason: "see you", byServer: true }, "The server closed the connection (4001: see you)."],
  [{ code: 1000, reason: "", byServer: false }, "Disconnected (1000)."],
])("%j ends as %j", (ended, sentence) => {
  expect(endedSentence(ended)).toBe(sentence);
});

test("a WebSocket request shows WS where a request shows its method", () => {
  expect(methodShown({ method: "GET", kind: "websocket" })).toBe("WS");
  expect(methodShown({ method: "POST" })).toBe("POST");
});
