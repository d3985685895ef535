// The bridge's envelope, read and written here for every transport, which
// only moves the text: a call is {id, method, args} and is answered {result}
// or {error: {message, detail?}}. The window cancels with {cancel: id} on the
// same channel and is answered {result: bool}; the dev transport cancels with
// {id} and is answered {cancelled: bool}.
#pragma once

#include <string>
#include <string_view>
#include <variant>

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

using Message = std::variant<CallMessage, CancelMessage>;

// A message on the window's channel: a call or a cancel. Anything else is a
// plain error.
Result<Message> parseMessage(std::string_view text);
// A call alone, as the dev transport receives it.
Result<CallMessage> parseCall(std::string_view text);
// The id of a dev transport cancel, {id}.
Result<std::string> parseCancel(std::string_view text);

// The failure as it crosses: {message, detail?}; detail is the {code, message}
// record for coded errors and absent for plain ones.
json::Value failureBody(const Error& error);
// The JSON text answering a call: {result} or {error}.
std::string replyText(Result<json::Value> outcome);
// The dev transport's answer to a cancel.
std::string cancelledText(bool cancelled);

}  // namespace zembra::bridge
