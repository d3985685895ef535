// The window shell's relay, run at document start in a script world of the
// shell's own (core/shell/gtk/bridge_relay.h, which embeds this file; the page
// never imports it): it passes the page's bridge messages to the core's
// "zembra" handler and posts the replies back.
//
// The page posts {zembraBridge: "call", ticket, text} to its own window, the
// text being the bridge message as JSON; the relay answers {zembraBridge:
// "reply", ticket, text} with the core's reply as JSON. Only messages the page
// posted to itself count: a frame's message has the frame's window as its
// source, and its origin is the frame's. Window messages are the channel
// because the two worlds share the DOM but no script objects. Both ways the
// data is text, which crosses worlds and processes as one copy, where a parsed
// workspace or response would be walked and rebuilt at every step; the core
// checks each message it is given. The data attribute, set before any of the
// page's scripts run, tells the page the relay is there.
//
// The core's events (its push channel) are asked for with {events: true},
// which the core answers with the events posted since, one JSON text a line,
// once there are any; the relay posts each as {zembraBridge: "event", text}
// and asks again. An empty answer means no more will come.
//
// The page's first call is always Load [false], so the relay asks for it as
// soon as the document starts and the answer crosses while the page's own
// script is still being read. The hand-over follows the core's rule for its
// own early read (App::preload): the first Load [false] takes the early
// answer; a call before it that may change the stored workspace (a Save, any
// other Load, or a message too long or malformed to read cheaply) drops it;
// every other call leaves it.
(() => {
  // biome-ignore lint/suspicious/noRedundantUseStrict: the shell runs this as a classic script, not a module
  "use strict";
  const handler = window.webkit.messageHandlers.zembra;
  const origin = window.location.origin;
  const answer = (ticket, text) => window.postMessage({ zembraBridge: "reply", ticket, text }, origin);
  const failure = (error) => JSON.stringify({ error: { message: String(error) } });
  // Longer messages are not parsed here: they carry a workspace or a request body.
  const READ_LIMIT = 512;
  let early = handler.postMessage(JSON.stringify({ id: "relay-early-load", method: "main.App.Load", args: [false] }));

  const callOf = (text) => {
    if (text.length >= READ_LIMIT) return null;
    try {
      const call = JSON.parse(text);
      return typeof call === "object" && call !== null ? call : null;
    } catch {
      return null;
    }
  };
  const takeEarly = (text) => {
    if (early === null) return null;
    const call = callOf(text);
    const method = call?.method;
    const load = method === "main.App.Load";
    if (call !== null && !load && method !== "main.App.Save") return null;
    const plainLoad = load && Array.isArray(call.args) && call.args.length === 1 && call.args[0] === false;
    const taken = plainLoad ? early : null;
    early = null;
    return taken;
  };

  const listen = () =>
    handler.postMessage(JSON.stringify({ events: true })).then(
      (lines) => {
        if (typeof lines !== "string" || lines === "") return;
        for (const text of lines.split("\n"))
          if (text !== "") window.postMessage({ zembraBridge: "event", text }, origin);
        listen();
      },
      () => undefined,
    );
  listen();

  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const data = event.data;
    if (typeof data !== "object" || data === null || data.zembraBridge !== "call") return;
    if (typeof data.ticket !== "string" || typeof data.text !== "string") return;
    (takeEarly(data.text) ?? handler.postMessage(data.text)).then(
      (text) => answer(data.ticket, typeof text === "string" ? text : failure("the core's reply was not text")),
      (error) => answer(data.ticket, failure(error)),
    );
  });
  document.documentElement.setAttribute("data-zembra-bridge", "window");
})();
