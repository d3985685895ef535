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
const char* relayScript() {
  return R"js((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.zembra;
  const origin = window.location.origin;
  const answer = (ticket, text) => window.postMessage({ zembraBridge: "reply", ticket, text }, origin);
  const failure = (error) => JSON.stringify({ error: { message: String(error) } });
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const data = event.data;
    if (typeof data !== "object" || data === null || data.zembraBridge !== "call") return;
    if (typeof data.ticket !== "string" || typeof data.text !== "string") return;
    handler.postMessage(data.text).then(
      (text) => answer(data.ticket, typeof text === "string" ? text : failure("the core's reply was not text")),
      (error) => answer(data.ticket, failure(error)),
    );
  });
  document.documentElement.setAttribute("data-zembra-bridge", "window");
})();
)js";
}

}  // namespace zembra::shell
