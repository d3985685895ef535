// The bridge's envelope, read and written here for every transport, which
// only moves the text: a call is {id, method, args} and is answered {result}
// or {error: {message, detail?}}. The window cancels with {cancel: id} on the
// same channel and is answered {result: bool}; the dev transport cancels with
// {id} and is answered {cancelled: bool}. Events the core posts (bridge/events.h)
// are {event, id, data}, one per line: the window's relay asks for them with
// {events: true} and is answered the lines posted since; the dev transport
// streams the lines.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "json/value.h"

namespace zembra::bridge {

struct CallMessage {
  std::string id;
  std::string method;
  json::Value args;  // checked by the dispatcher; an empty list when absent
};

struct CancelMessage {
  std::string id;
};

// The window's relay asking for the events posted since it last asked.
struct EventsMessage {};

using Message = std::variant<CallMessage, CancelMessage, EventsMessage>;

// A message on the window's channel: a call, a cancel or an ask for events.
// Anything else is a plain error.
Result<Message> parseMessage(std::string_view text);
// A call alone, as the dev transport receives it.
Result<CallMessage> parseCall(std::string_view text);
// The id of a dev transport cancel, {id}.
Result<std::string> parseCancel(std::string_view text);

// The failure as it crosses: {message, detail?}; detail is the {code, message}
// record for coded errors and absent for plain ones.
json::Value failureBody(const Error& error);
// The JSON text answering a call: {result} or {error}, and {events}: how
// many events the call posted, when it posted any.
std::string replyText(Result<json::Value> outcome, size_t events = 0);
// The dev transport's answer to a cancel.
std::string cancelledText(bool cancelled);

// One event as it crosses: {event, id, data}, a single line.
std::string eventText(std::string_view event, std::string_view id, json::Value data);
// The same with `data` already written as one line of JSON.
std::string eventTextWritten(std::string_view event, std::string_view id, std::string_view data);
// Events as they cross in one go: each followed by a line break.
std::string eventLines(const std::vector<std::string>& events);

}  // namespace zembra::bridge
