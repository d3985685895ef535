#include "shell/gtk/bridge_relay.h"

namespace zembra::shell {

// The page posts {zembraBridge: "call", ticket, message} to its own window;
// the relay answers {zembraBridge: "reply", ticket, reply}. Only messages the
// page posted to itself count: a frame's message has the frame's window as
// its source, and its origin is the frame's. Window messages are the channel
// because the two worlds share the DOM but no script objects, and a message's
// data is cloned into each world that reads it. The data attribute, set
// before any of the page's scripts run, tells the page the relay is there.
// Messages cross to the core as JSON text, made and read here in the page's
// process: the window's own thread then only copies a string, so a large
// workspace or response never holds up drawing and input.
const char* relayScript() {
  return R"js((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.zembra;
  const origin = window.location.origin;
  const isObject = (value) => typeof value === "object" && value !== null;
  const answer = (ticket, reply) => window.postMessage({ zembraBridge: "reply", ticket, reply }, origin);
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const data = event.data;
    if (!isObject(data) || data.zembraBridge !== "call" || typeof data.ticket !== "string") return;
    const message = data.message;
    if (!isObject(message)) return;
    const forwarded = "cancel" in message
      ? { cancel: message.cancel }
      : { id: message.id, method: message.method, args: message.args };
    const fail = (error) => answer(data.ticket, { error: { message: String(error) } });
    let text;
    try {
      text = JSON.stringify(forwarded);
    } catch (error) {
      fail(error);  // a value JSON cannot hold, such as a BigInt
      return;
    }
    handler.postMessage(text).then(JSON.parse).then((reply) => answer(data.ticket, reply), fail);
  });
  document.documentElement.setAttribute("data-zembra-bridge", "window");
})();
)js";
}

}  // namespace zembra::shell
