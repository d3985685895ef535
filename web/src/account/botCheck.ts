// The message exchange with the hidden bot-check page: only its own frame,
// from the web application's origin, may hand over a token.

export const BOT_CHECK_PATH = "/bot-check";
export const BOT_CHECK_WAIT_MS = 12_000;
export const BOT_CHECK_MESSAGE = "zembra-bot-check";
export const BOT_CHECK_AGAIN = "zembra-bot-check-again";

export interface BotCheckListener {
  onToken(token: string): void;
  onFail(): void;
}

export interface BotCheckTimers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export function originOf(address: string): string | null {
  try {
    const origin = new URL(address).origin;
    return origin === "null" ? null : origin;
  } catch {
    return null;
  }
}

export function botCheckSource(address: string): string {
  return `${address.replace(/\/+$/, "")}${BOT_CHECK_PATH}`;
}

export interface IncomingMessage {
  source: unknown;
  origin: string;
  data: unknown;
}

/** One frame's exchange: a wait per request, answered once by the page or by the clock. */
export function createBotCheck(
  frameWindow: () => Window | null,
  origin: string,
  listener: BotCheckListener,
  timers: BotCheckTimers,
) {
  let timer: unknown = null;
  const stopWaiting = () => {
    if (timer !== null) timers.clear(timer);
    timer = null;
  };
  const wait = () => {
    stopWaiting();
    timer = timers.set(() => {
      timer = null;
      listener.onFail();
    }, BOT_CHECK_WAIT_MS);
  };

  return {
    start: wait,
    receive(message: IncomingMessage): void {
      const own = frameWindow();
      if (own === null || message.source !== own || message.origin !== origin) return;
      const data = message.data;
      if (typeof data !== "object" || data === null) return;
      const record = data as Record<string, unknown>;
      if (record.type !== BOT_CHECK_MESSAGE) return;
      stopWaiting();
      if (typeof record.token === "string" && record.token !== "") listener.onToken(record.token);
      else listener.onFail();
    },
    again(): void {
      frameWindow()?.postMessage({ type: BOT_CHECK_AGAIN }, origin);
      wait();
    },
    stop: stopWaiting,
  };
}
