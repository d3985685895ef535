/*
 * Turns the page's JSON text into a typed call or cancel, and a call's outcome back into JSON
 * text.
 */
#include "shell/gtk/bridge_messages.h"

#include "bridge/dispatcher.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra::shell {

Result<BridgeMessage> parseBridgeMessage(std::string_view text) {
  auto message = json::parse(text);
  if (!message) return wrapError("read the bridge message", std::move(message).error());
  if (!message->isObject()) return plainError("a bridge message must be an object");
  // Looked at first, so an object with both cancel and method is taken as a cancel and its other
  // members are ignored.
  if (const json::Value* cancel = message->find("cancel")) {
    if (!cancel->isString()) return plainError("a cancel needs a text id");
    return BridgeMessage{CancelMessage{cancel->asString()}};
  }
  const json::Value* id = message->find("id");
  const json::Value* method = message->find("method");
  if (!id || !id->isString() || !method || !method->isString())
    return plainError("a call needs a text id and a text method");
  const json::Value* args = message->find("args");
  // Missing args become an empty array, so a call carries a value for the dispatcher either way.
  return BridgeMessage{CallMessage{id->asString(), method->asString(), args ? *args : json::Value{json::Array{}}}};
}

std::string replyText(const Result<json::Value>& outcome) {
  json::Value reply{json::Object{}};
  if (outcome)
    reply.set("result", outcome.value());
  else
    reply.set("error", bridge::failureBody(outcome.error()));
  return json::write(reply);
}

}  // namespace zembra::shell
