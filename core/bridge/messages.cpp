/*
 * Turns channel text into typed messages, and outcomes and events back into JSON text. Reading
 * goes through one parse that insists on an object; the keys present then decide what the message
 * is. Writing builds a JSON value and serialises it, except for events whose data is already text,
 * which are joined by hand.
 */
#include "bridge/messages.h"

#include "json/parse.h"
#include "json/write.h"

namespace zembra::bridge {
namespace {

Result<json::Value> readObject(std::string_view text) {
  auto message = json::parse(text);
  if (!message) return wrapError("read the bridge message", std::move(message).error());
  if (!message->isObject()) return plainError("a bridge message must be an object");
  return message;
}

// The arguments are moved out: a Save's can be the whole workspace.
Result<CallMessage> callFrom(json::Value& message) {
  const json::Value* id = message.find("id");
  const json::Value* method = message.find("method");
  if (!id || !id->isString() || !method || !method->isString())
    return plainError("a call needs a text id and a text method");
  json::Value* args = message.find("args");
  // `id` and `method` are copied while `args` is moved, which leaves the parsed message without
  // its arguments.
  return CallMessage{id->asString(), method->asString(), args ? std::move(*args) : json::Value{json::Array{}}};
}

Result<std::string> cancelId(const json::Value* id) {
  if (!id || !id->isString()) return plainError("a cancel needs a text id");
  return id->asString();
}

}  // namespace

Result<Message> parseMessage(std::string_view text) {
  auto message = TRY(readObject(text));
  // The order decides: a message with a "cancel" member is a cancel even if it also has a method,
  // and "events" likewise wins over a call.
  if (const json::Value* cancel = message.find("cancel")) return Message{CancelMessage{TRY(cancelId(cancel))}};
  if (const json::Value* events = message.find("events")) {
    // {events: false} is an error, not a call or an empty ask.
    if (!events->isBool() || !events->asBool()) return plainError("an ask for events must be {events: true}");
    return Message{EventsMessage{}};
  }
  return Message{TRY(callFrom(message))};
}

Result<CallMessage> parseCall(std::string_view text) {
  auto message = TRY(readObject(text));
  return callFrom(message);
}

// `cancelId` copies the id out, so the result doesn't depend on the parsed message, which ends
// here.
Result<std::string> parseCancel(std::string_view text) { return cancelId(TRY(readObject(text)).find("id")); }

json::Value failureBody(const Error& error) {
  json::Value body{json::Object{}};
  body.set("message", error.message);
  // An empty code marks a plain error, which crosses with its message alone.
  if (!error.code.empty()) {
    json::Value detail{json::Object{}};
    detail.set("code", error.code);
    detail.set("message", error.message);
    body.set("detail", std::move(detail));
  }
  return body;
}

std::string replyText(Result<json::Value> outcome, size_t events) {
  json::Value reply{json::Object{}};
  if (outcome)
    reply.set("result", std::move(outcome).value());
  else
    reply.set("error", failureBody(outcome.error()));
  // Zero is left out, so a reply without "events" means that none were counted.
  if (events > 0) reply.set("events", static_cast<int64_t>(events));
  return json::write(reply);
}

std::string cancelledText(bool cancelled) {
  json::Value reply{json::Object{}};
  reply.set("cancelled", cancelled);
  return json::write(reply);
}

std::string eventText(std::string_view event, std::string_view id, json::Value data) {
  json::Value message{json::Object{}};
  message.set("event", std::string(event));
  message.set("id", std::string(id));
  message.set("data", std::move(data));
  // The writer escapes control characters, so the text is one line.
  return json::write(message);
}

std::string eventTextWritten(std::string_view event, std::string_view id, std::string_view data) {
  // The members in the canonical writer's order, so both forms read alike.
  std::string out = "{\"data\":";
  // The fixed text takes 24 characters and the quotes around both strings 4, so 32 leaves 4 spare
  // for escapes before the string must grow.
  out.reserve(data.size() + event.size() + id.size() + 32);
  // `data` goes in as it stands: it must be one complete JSON value, and a line break in it would
  // split the event for a reader that goes by lines.
  out += data;
  out += ",\"event\":";
  json::writeString(out, event);
  out += ",\"id\":";
  json::writeString(out, id);
  out += '}';
  return out;
}

// The last event gets its line break too: "a" and "b" give two ended lines, and an empty list
// gives an empty text.
std::string eventLines(const std::vector<std::string>& events) {
  std::string lines;
  for (const std::string& event : events) {
    lines += event;
    lines += '\n';
  }
  return lines;
}

}  // namespace zembra::bridge
