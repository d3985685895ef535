// The two ways the page reaches the core: the window's script-message handler,
// or the loopback development server when the page runs in a browser.
import type { Transport } from "./callNative";

interface ScriptMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { zembra?: ScriptMessageHandler } };
  }
}

interface WindowReply {
  result?: unknown;
  error?: { message?: unknown; detail?: unknown };
}

export function windowTransport(handler: ScriptMessageHandler): Transport {
  return {
    async call(id, method, args) {
      const reply = (await handler.postMessage({ id, method, args })) as WindowReply | null;
      if (reply && typeof reply === "object" && reply.error) throw reply.error;
      return reply && typeof reply === "object" ? (reply.result ?? null) : null;
    },
    cancel(id) {
      void handler.postMessage({ cancel: id }).catch(() => undefined);
    },
  };
}

export function devTransport(token: string, base = ""): Transport {
  const headers = { "Content-Type": "application/json", "X-Zembra-Token": token };
  return {
    async call(id, method, args) {
      let response: Response;
      try {
        response = await fetch(`${base}/__bridge/call`, {
          method: "POST",
          headers,
          body: JSON.stringify({ id, method, args }),
        });
      } catch {
        throw { message: "The core could not be reached." };
      }
      const body = (await response.json().catch(() => null)) as WindowReply | null;
      if (!body || typeof body !== "object") throw { message: `the bridge answered ${response.status}` };
      if (body.error) throw body.error;
      return body.result ?? null;
    },
    cancel(id) {
      void fetch(`${base}/__bridge/cancel`, { method: "POST", headers, body: JSON.stringify({ id }) }).catch(
        () => undefined,
      );
    },
  };
}

function tokenFromLocation(): string {
  const match = /(?:^|[#&])token=([^&]*)/.exec(window.location.hash);
  return match?.[1] ? decodeURIComponent(match[1]) : "";
}

let chosen: Transport | undefined;
export function pageTransport(): Transport {
  if (!chosen) {
    const handler = window.webkit?.messageHandlers?.zembra;
    chosen = handler ? windowTransport(handler) : devTransport(tokenFromLocation());
  }
  return chosen;
}
