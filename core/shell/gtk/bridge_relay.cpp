#include "shell/gtk/bridge_relay.h"

namespace zembra::shell {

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
// The page's first call is always Load [false], so the relay asks for it as
// soon as the document starts and the answer crosses while the page's own
// script is still being read; the page's first Load [false] takes it, unless
// any call but a plain read came first and may have changed what it reads.
const char* relayScript() {
  return R"js((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.zembra;
  const origin = window.location.origin;
  const answer = (ticket, text) => window.postMessage({ zembraBridge: "reply", ticket, text }, origin);
  const failure = (error) => JSON.stringify({ error: { message: String(error) } });
  // Calls that leave the workspace as it was.
  const reads = ["main.App.Account", "main.App.CheckAccount", "main.App.WebApp"];
  let early = handler.postMessage(JSON.stringify({ id: "relay-early-load", method: "main.App.Load", args: [false] }));
  const takeEarly = (text) => {
    if (early === null) return null;
    let call = null;
    try {
      call = text.length < 512 ? JSON.parse(text) : null;
    } catch {}
    const method = typeof call === "object" && call !== null ? call.method : undefined;
    if (reads.includes(method)) return null;
    const plainLoad = method === "main.App.Load" && Array.isArray(call.args) && call.args.length === 1 && call.args[0] === false;
    const taken = plainLoad ? early : null;
    early = null;
    return taken;
  };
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
)js";
}

}  // namespace zembra::shell
