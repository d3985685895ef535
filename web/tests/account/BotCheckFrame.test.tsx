// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { BotCheckFrame } from "../../src/account/BotCheckFrame";

const WEB = "https://web.example.test";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function setup(props: { round?: number; attempt?: number } = {}) {
  const tokens: string[] = [];
  const failures: number[] = [];
  const webAddress = () => Promise.resolve(WEB);
  const ui = (round: number, attempt: number) => (
    <BotCheckFrame
      round={round}
      attempt={attempt}
      webAddress={webAddress}
      onToken={(token) => tokens.push(token)}
      onFail={() => failures.push(Date.now())}
    />
  );
  const view = render(ui(props.round ?? 0, props.attempt ?? 0));
  await act(async () => {});
  const frame = () => screen.getByTitle("Security check") as HTMLIFrameElement;
  const post = (data: unknown, options: { origin?: string; source?: MessageEventSource | null } = {}) =>
    act(() => {
      window.dispatchEvent(
        new MessageEvent("message", {
          data,
          origin: options.origin ?? WEB,
          source: options.source === undefined ? frame().contentWindow : options.source,
        }),
      );
    });
  return {
    tokens,
    failures,
    frame,
    post,
    rerender: (round: number, attempt: number) => view.rerender(ui(round, attempt)),
  };
}

describe("the bot-check frame", () => {
  test("loads the web application's check page out of sight and out of reach", async () => {
    const { frame } = await setup();
    expect(frame().src).toBe(`${WEB}/bot-check`);
    expect(frame().getAttribute("aria-hidden")).toBe("true");
    expect(frame().tabIndex).toBe(-1);
    expect(frame().style.pointerEvents).toBe("none");
  });

  test("takes a token only from its own frame and the web application's origin", async () => {
    const { tokens, failures, post } = await setup();
    const stranger = document.createElement("iframe");
    document.body.append(stranger);
    post({ type: "zembra-bot-check", token: "foreign-source" }, { source: stranger.contentWindow });
    post({ type: "zembra-bot-check", token: "foreign-origin" }, { origin: "https://evil.example.test" });
    post({ type: "something-else", token: "wrong-type" });
    expect(tokens).toEqual([]);
    post({ type: "zembra-bot-check", token: "tok-1" });
    expect(tokens).toEqual(["tok-1"]);
    act(() => vi.advanceTimersByTime(20_000));
    expect(failures).toEqual([]);
  });

  test("fails after 12 s without an answer, and on a failure answer", async () => {
    const { failures, post } = await setup();
    act(() => vi.advanceTimersByTime(11_999));
    expect(failures.length).toBe(0);
    act(() => vi.advanceTimersByTime(1));
    expect(failures.length).toBe(1);
    post({ type: "zembra-bot-check", failed: true });
    expect(failures.length).toBe(2);
  });

  test("a new round asks the same frame again and waits again; a new attempt builds a new frame", async () => {
    const { frame, rerender, failures } = await setup();
    const first = frame();
    const posted: unknown[] = [];
    const own = first.contentWindow as Window;
    vi.spyOn(own, "postMessage").mockImplementation((message: unknown, target?: unknown) => {
      posted.push([message, target]);
    });
    act(() => vi.advanceTimersByTime(6_000));
    rerender(1, 0);
    expect(posted).toEqual([[{ type: "zembra-bot-check-again" }, WEB]]);
    act(() => vi.advanceTimersByTime(11_000));
    expect(failures.length).toBe(0);
    act(() => vi.advanceTimersByTime(1_000));
    expect(failures.length).toBe(1);

    rerender(1, 1);
    expect(frame()).not.toBe(first);
    act(() => vi.advanceTimersByTime(12_000));
    expect(failures.length).toBe(2);
  });
});
