// The hidden frame that fetches a bot-check token from the web application.
import { useEffect, useRef, useState } from "react";
import { botCheckSource, createBotCheck, originOf } from "./botCheck";

export interface BotCheckProps {
  /** Advancing it asks the same frame for a new token. */
  round: number;
  /** Advancing it builds a new frame. */
  attempt: number;
  onToken: (token: string) => void;
  onFail: () => void;
}

export interface BotCheckFrameProps extends BotCheckProps {
  webAddress: () => Promise<string>;
}

const timers = {
  set: (run: () => void, ms: number) => window.setTimeout(run, ms),
  clear: (handle: unknown) => window.clearTimeout(handle as number),
};

export function BotCheckFrame({ round, attempt, onToken, onFail, webAddress }: BotCheckFrameProps) {
  const [address, setAddress] = useState<string | null>(null);
  const frame = useRef<HTMLIFrameElement | null>(null);
  const listener = useRef({ onToken, onFail });
  listener.current = { onToken, onFail };
  const exchange = useRef<{ again(): void; round: number } | null>(null);
  const roundRef = useRef(round);
  roundRef.current = round;

  useEffect(() => {
    let live = true;
    webAddress().then(
      (answer) => {
        if (live) setAddress(answer);
      },
      () => {
        if (live) listener.current.onFail();
      },
    );
    return () => {
      live = false;
    };
  }, [webAddress]);

  const origin = address === null ? null : originOf(address);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new attempt means a new frame and a new exchange.
  useEffect(() => {
    if (origin === null) return;
    const check = createBotCheck(
      () => frame.current?.contentWindow ?? null,
      origin,
      {
        onToken: (token) => listener.current.onToken(token),
        onFail: () => listener.current.onFail(),
      },
      timers,
    );
    const onMessage = (event: MessageEvent) => check.receive(event);
    window.addEventListener("message", onMessage);
    exchange.current = { again: check.again, round: roundRef.current };
    check.start();
    return () => {
      window.removeEventListener("message", onMessage);
      check.stop();
      exchange.current = null;
    };
  }, [origin, attempt]);

  useEffect(() => {
    const current = exchange.current;
    if (!current || current.round === round) return;
    current.round = round;
    current.again();
  }, [round]);

  if (address === null || origin === null) return null;
  return (
    <iframe
      key={attempt}
      ref={frame}
      src={botCheckSource(address)}
      title="Security check"
      aria-hidden="true"
      tabIndex={-1}
      data-testid="bot-check-frame"
      style={{
        position: "fixed",
        left: -10_000,
        top: 0,
        width: 320,
        height: 80,
        border: 0,
        pointerEvents: "none",
      }}
    />
  );
}
