import { describe, expect, test, vi } from "vitest";
import { LATE_EVENTS_MS, makeCallNative, nativeErrorFrom, type Transport } from "../../src/native/callNative";
import { NativeError } from "../../src/native/errors";

// A transport that answers each call when the test says so.
function controlledTransport() {
  const pending = new Map<
    string,
    {
      resolve: (result: unknown, events?: number) => void;
      reject: (e: unknown) => void;
      method: string;
      args: unknown[];
    }
  >();
  const cancelled: string[] = [];
  const events: { deliver?: (text: string) => void; listens: number } = { listens: 0 };
  const transport: Transport = {
    call(id, method, args) {
      return new Promise((resolve, reject) =>
        pending.set(id, { resolve: (result, events = 0) => resolve({ result, events }), reject, method, args }),
      );
    },
    cancel(id) {
      cancelled.push(id);
    },
    async listen(deliver) {
      events.listens += 1;
      events.deliver = deliver;
    },
  };
  return { transport, pending, cancelled, events };
}

describe("callNative", () => {
  test("a call with a listener starts once events flow, hears its own, and stops hearing when it settles", async () => {
    const { transport, pending, events } = controlledTransport();
    const callNative = makeCallNative(() => transport);
    const heard: unknown[] = [];
    const answer = callNative("WebApp", [], undefined, { onEvent: (event) => heard.push(event.data) });
    expect(pending.size).toBe(0);
    await Promise.resolve();
    const [id] = [...pending.keys()];
    const event = (data: number, of = id) => JSON.stringify({ event: "progress", id: of, data });
    events.deliver?.(event(1));
    events.deliver?.(event(2, "someone else"));
    pending.get(id ?? "")?.resolve("x");
    await answer;
    events.deliver?.(event(3));
    expect(heard).toEqual([1]);
    void callNative("WebApp", [], undefined, { onEvent: () => undefined });
    expect(events.listens).toBe(1);
  });

  test("a reply that counts events not yet heard waits for them, and for a bounded time only", async () => {
    vi.useFakeTimers();
    try {
      const { transport, pending, events } = controlledTransport();
      const callNative = makeCallNative(() => transport);
      const event = (id: string, data: number) => JSON.stringify({ event: "progress", id, data });
      const settledWith = (answer: Promise<unknown>, heard: unknown[]) => {
        const state = { settled: false, heard: [] as unknown[] };
        void answer.then(() => {
          state.settled = true;
          state.heard = [...heard];
        });
        return state;
      };

      // The reply overtakes its last two events: the call settles once both are heard.
      const heard: unknown[] = [];
      const overtaken = callNative("WebApp", [], undefined, { onEvent: (e) => heard.push(e.data) });
      await vi.advanceTimersByTimeAsync(0);
      const [first] = [...pending.keys()];
      events.deliver?.(event(first ?? "", 1));
      pending.get(first ?? "")?.resolve("done", 3);
      const one = settledWith(overtaken, heard);
      await vi.advanceTimersByTimeAsync(0);
      events.deliver?.(event(first ?? "", 2));
      await vi.advanceTimersByTimeAsync(0);
      expect(one.settled).toBe(false);
      events.deliver?.(event(first ?? "", 3));
      await vi.advanceTimersByTimeAsync(0);
      expect(one).toEqual({ settled: true, heard: [1, 2, 3] });

      // Events that never come (an outbox that overflowed) hold the call up to the bound, then it settles.
      const lost = callNative("WebApp", [], undefined, { onEvent: () => undefined });
      await vi.advanceTimersByTimeAsync(0);
      const second = [...pending.keys()][1] ?? "";
      pending.get(second)?.resolve("late", 2);
      const two = settledWith(lost, []);
      await vi.advanceTimersByTimeAsync(LATE_EVENTS_MS - 1);
      expect(two.settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(two.settled).toBe(true);
      await expect(lost).resolves.toBe("late");
    } finally {
      vi.useRealTimers();
    }
  });

  test("calls the service method by its full name with positional arguments", async () => {
    const { transport, pending } = controlledTransport();
    const callNative = makeCallNative(() => transport);
    const answer = callNative("SaveFile", ["a.json", "e30="]);
    const [call] = [...pending.values()];
    expect(call?.method).toBe("main.App.SaveFile");
    expect(call?.args).toEqual(["a.json", "e30="]);
    call?.resolve(true);
    await expect(answer).resolves.toBe(true);
  });

  test.each([
    ["a coded record", { message: "x", detail: { code: "storage", message: "disk full" } }, "storage", "disk full"],
    ["a plain failure", { message: "the workspace is not loaded" }, "native", "the workspace is not loaded"],
    ["a detail without a text code", { message: "m", detail: { code: 7 } }, "native", "m"],
    ["a bare text", "boom", "native", "boom"],
    ["nothing useful", { message: "" }, "native", "Something went wrong."],
    ["no value at all", undefined, "native", "Something went wrong."],
  ])("a failure with %s becomes a NativeError", (_what, failure, code, message) => {
    const error = nativeErrorFrom(failure);
    expect(error).toBeInstanceOf(NativeError);
    expect(error.code).toBe(code);
    expect(error.message).toBe(message);
  });

  test("an already aborted signal fails at once without calling the core", async () => {
    const { transport, pending } = controlledTransport();
    const callNative = makeCallNative(() => transport);
    const controller = new AbortController();
    controller.abort();
    await expect(callNative("WebApp", [], controller.signal)).rejects.toMatchObject({
      message: "The request was cancelled.",
    });
    expect(pending.size).toBe(0);
  });

  test("aborting during the call fails it at once and cancels it in the core; a late answer is ignored", async () => {
    const { transport, pending, cancelled } = controlledTransport();
    const callNative = makeCallNative(() => transport);
    const controller = new AbortController();
    const answer = callNative(
      "Send",
      [{ method: "GET", url: "http://127.0.0.1/", headers: [], body: null, hasSecrets: false }],
      controller.signal,
    );
    const [id] = [...pending.keys()];
    controller.abort();
    await expect(answer).rejects.toMatchObject({ message: "The request was cancelled." });
    expect(cancelled).toEqual([id]);
    pending.get(id ?? "")?.resolve({ status: 200 });
    await expect(answer).rejects.toBeInstanceOf(NativeError);
  });
});
