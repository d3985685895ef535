// The WebSocket records that cross the bridge, and their JSON forms.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "socket/session.h"

namespace zembra::socket {

// {url, headers: [{name, value}], protocols: [..], transport?}
Result<OpenRequest> openRequestFromJson(const json::Value& value);

// {kind: "text" | "binary" | "ping", text} for text and pings, {kind:
// "binary", base64} or {kind: "binary", file} (a path, read now, at most
// 16 MB) for binary.
Result<std::pair<Kind, std::string>> outgoingFromJson(const json::Value& value);

json::Value toJson(const Opened& opened);
// One batch, written as JSON text at once (ten thousand a second must cost
// little): {messages: [{at, base64 | text, incoming, kind, size}]}; text and
// pings as text, binary as base64.
std::string batchJson(const std::vector<Message>& messages);
json::Value toJson(const Ended& ended);

}  // namespace zembra::socket
