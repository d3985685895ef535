// The messages the page posts to the "zembra" handler and the replies it gets:
// {id, method, args} is a call, {cancel: id} cancels one; a call is answered
// {result} or {error: {message, detail?}}.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "json/value.h"

namespace zembra::shell {

struct CallMessage {
  std::string id;
  std::string method;
  json::Value args;  // checked by the dispatcher
};

struct CancelMessage {
  std::string id;
};

using BridgeMessage = std::variant<CallMessage, CancelMessage>;

// From the message's JSON text; a plain error for anything else.
Result<BridgeMessage> parseBridgeMessage(std::string_view text);

// The reply's JSON text for a call's outcome.
std::string replyText(const Result<json::Value>& outcome);

}  // namespace zembra::shell
