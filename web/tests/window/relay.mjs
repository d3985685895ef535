// The page side of the bridge, for tests: the window shell's relay answers
// window messages {zembraBridge: "call", ticket, text} that the page posts
// to itself with {zembraBridge: "reply", ticket, text}, both texts JSON.

/**
 * Script that defines `window.zembraProbe(message)` in the page (once): posts
 * one bridge message through the relay and resolves with the core's reply.
 * Its tickets start with "probe-", so they never meet the page's own calls.
 */
export const PROBE = `if (!window.zembraProbe) {
  let tickets = 0;
  const waiting = new Map();
  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window || !data || data.zembraBridge !== "reply" || !waiting.has(data.ticket)) return;
    waiting.get(data.ticket)(JSON.parse(data.text));
    waiting.delete(data.ticket);
  });
  window.zembraProbe = (message) => new Promise((resolve) => {
    tickets += 1;
    const ticket = "probe-" + tickets;
    waiting.set(ticket, resolve);
    window.postMessage({ zembraBridge: "call", ticket, text: JSON.stringify(message) }, location.origin);
  });
}`;

/** Posts one bridge message through the relay and resolves with its reply. */
export function post(session, message) {
  return session.executeAsync(
    `${PROBE}
     window.zembraProbe(arguments[0]).then(arguments[arguments.length - 1]);`,
    [message],
  );
}

/** Resolves once the relay has marked the page. */
export async function waitForRelay(session, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const marked = await session
      .execute(`return document.documentElement?.getAttribute("data-zembra-bridge") ?? null;`)
      .catch(() => null);
    if (marked === "window") return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("the relay never marked the page");
}
