// The page holds the body only of the tab it shows: a body the core keeps is
// let go of when its tab is hidden and read again when it is shown; the core
// is told which tabs still want theirs.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Response } from "../../src/model/bridgeRecords";
import { harness } from "./harness";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function kept(id: string, body: string, extra: Partial<Response> = {}): Response {
  return {
    status: 200,
    headers: [{ name: "content-type", value: "application/json" }],
    body,
    encoding: "utf-8",
    durationMs: 3,
    sizeBytes: body.length,
    phases: [],
    bodyId: id,
    ...extra,
  };
}

async function twoTabsWithResponses() {
  const h = harness();
  expect((await h.workbench.start()).ok).toBe(true);
  const first = h.state().activeTabId ?? "";
  const sending = h.ops.send();
  h.native.finishSend(kept(`${first}#1`, '{"a": 1}'));
  await sending;
  h.ops.newRequest();
  const second = h.state().activeTabId ?? "";
  h.ops.patchDraft({ url: "http://127.0.0.1:9/second" });
  const again = h.ops.send();
  h.native.finishSend(kept(`${second}#2`, "x".repeat(64), { partial: true, sizeBytes: 60 << 20 }));
  await again;
  return { h, first, second };
}

const tabOf = (h: ReturnType<typeof harness>, id: string) => h.state().tabs.find((tab) => tab.id === id);

describe("bodies the core keeps", () => {
  test("the user's own send names its tab; a page that starts afresh keeps none", async () => {
    const { h, first, second } = await twoTabsWithResponses();
    expect(h.native.sends.map((request) => request.tab)).toEqual([first, second]);
    expect(h.native.keepCalls[0]).toEqual([]);
  });

  test("a hidden tab lets go of its body and reads it again when shown", async () => {
    const { h, first, second } = await twoTabsWithResponses();
    expect(tabOf(h, first)?.response).toMatchObject({ body: "", bodyState: "away", status: 200 });
    expect(tabOf(h, second)?.response).toMatchObject({ partial: true, sizeBytes: 60 << 20 });

    h.native.keptBodies.set(`${first}#1`, { body: '{"a": 1}', encoding: "utf-8", partial: false });
    h.ops.focusTab(first);
    await vi.runAllTimersAsync();
    expect(h.native.bodyReads).toEqual([`${first}#1`]);
    expect(tabOf(h, first)?.response).toMatchObject({ body: '{"a": 1}' });
    expect(tabOf(h, first)?.response?.bodyState).toBeUndefined();
    expect(tabOf(h, second)?.response).toMatchObject({ body: "", bodyState: "away", partial: true });
  });

  test("a body the core no longer has is said so, and the rest of the response stays", async () => {
    const { h, first } = await twoTabsWithResponses();
    h.ops.focusTab(first);
    await vi.runAllTimersAsync();
    expect(tabOf(h, first)?.response).toMatchObject({
      bodyState: "gone",
      status: 200,
      headers: [{ key: "content-type", value: "application/json", enabled: true }],
    });
  });

  test("closing a tab tells the core the tabs whose bodies are still wanted", async () => {
    const { h, first, second } = await twoTabsWithResponses();
    const before = h.native.keepCalls.length;
    h.ops.closeTabs([first]);
    expect(h.native.keepCalls.slice(before)).toEqual([[second]]);
  });
});
