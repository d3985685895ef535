import { describe, expect, test } from "vitest";
import { NativeError } from "../../src/native/errors";
import type { Request, Response } from "../../src/model/bridgeRecords";
import { type SendCall, sendThrough, tabResponseOf } from "../../src/workbench/sendDraft";

const answer: Response = {
  status: 302,
  headers: [
    { name: "content-type", value: "text/plain" },
    { name: "location", value: "https://other.test/" },
    { name: "location", value: "ignored" },
  ],
  body: "moved",
  encoding: "utf-8",
  durationMs: 12.5,
  sizeBytes: 5,
  phases: [{ name: "Waiting", ms: 1.25 }],
  redirectBlocked: "cross-origin-with-secrets",
};

const request: Request = { method: "GET", url: "http://127.0.0.1:9/x", headers: [], body: null, hasSecrets: false };

function run(send: SendCall, signal = new AbortController().signal) {
  return sendThrough(send, request, signal);
}

describe("tabResponseOf", () => {
  test("maps the core's response onto the tab's", () => {
    expect(tabResponseOf(answer)).toEqual({
      status: 302,
      headers: [
        { key: "content-type", value: "text/plain", enabled: true },
        { key: "location", value: "https://other.test/", enabled: true },
        { key: "location", value: "ignored", enabled: true },
      ],
      body: "moved",
      encoding: "utf-8",
      timeMs: 13,
      durationMs: 12.5,
      phases: [{ name: "Waiting", ms: 1.25 }],
      sizeBytes: 5,
      redirectBlocked: "cross-origin-with-secrets",
      location: "https://other.test/",
    });
  });

  test("an empty redirectBlocked is left out and a missing location reads as empty", () => {
    const response = tabResponseOf({ ...answer, headers: [], redirectBlocked: "", durationMs: 0.49 });
    expect(response).toMatchObject({ location: "", timeMs: 0 });
    expect("redirectBlocked" in response).toBe(false);
  });
});

describe("sendThrough", () => {
  test("hands the request over and gives the answer", async () => {
    let sent: Request | undefined;
    const outcome = await run(async (given) => {
      sent = given;
      return answer;
    });
    expect(sent).toBe(request);
    expect(outcome).toEqual({ kind: "response", response: answer });
  });

  test.each([
    ["timeout", "timeout"],
    ["response_too_large", "response_too_large"],
    ["too_many_redirects", "too_many_redirects"],
    ["native", "upstream"],
    ["storage", "upstream"],
  ])("a core failure with code %s reaches the tab as %s", async (code, expected) => {
    const outcome = await run(async () => {
      throw new NativeError(code, "The server took too long.");
    });
    expect(outcome).toEqual({ kind: "failed", error: { code: expected, message: "The server took too long." } });
  });

  test.each<[string, SendCall]>([
    [
      "a cancellation failure",
      async () => {
        throw new NativeError("cancelled", "The request was cancelled.");
      },
    ],
    ["no result from the core", async () => null],
  ])("%s is a cancellation", async (_name, send) => {
    expect(await run(send)).toEqual({ kind: "cancelled" });
  });

  test("an answer arriving after the signal fired is a cancellation", async () => {
    const controller = new AbortController();
    const outcome = run(async () => {
      controller.abort();
      return answer;
    }, controller.signal);
    expect(await outcome).toEqual({ kind: "cancelled" });
  });
});
