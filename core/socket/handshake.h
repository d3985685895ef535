// The opening handshake of RFC 6455, section 4: the Upgrade request we write
// and the strict check of the server's answer. Pure text in, text out, so
// every refusal is tested without a network.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "send/records.h"
#include "socket/stream.h"

namespace zembra::socket {

// Where a ws:// or wss:// URL points and what its request line names.
struct Target {
  Endpoint endpoint;
  std::string host;      // the Host header: host, and the port when it is not the scheme's
  std::string resource;  // path and query, "/" at least
};

Result<Target> targetOf(std::string_view url);

// A fresh Sec-WebSocket-Key: base64 of 16 random bytes.
std::string newKey();
// The Sec-WebSocket-Accept a server must answer for `key`.
std::string acceptFor(std::string_view key);

// The handshake request. The headers the handshake owns (Host, Upgrade,
// Connection, Sec-WebSocket-Key/-Version/-Extensions) are ours, whatever
// the user set; a Sec-WebSocket-Protocol header of the user's adds to
// `protocols`. Fails on a header that would break the request's framing.
Result<std::string> requestText(const Target& target, const std::vector<send::Header>& headers,
                                const std::vector<std::string>& protocols, std::string_view key);

// The subprotocols offered: `protocols` and any the user's headers name.
std::vector<std::string> offeredProtocols(const std::vector<send::Header>& headers,
                                          const std::vector<std::string>& protocols);

struct Answer {
  int status = 0;
  std::string reason;
  std::vector<send::Header> headers;  // names as the server wrote them
  std::string protocol;               // the subprotocol chosen, empty for none
};

// Checks the head of the server's answer (up to and without the blank line);
// every refusal says in words what was wrong.
Result<Answer> checkAnswer(std::string_view head, std::string_view key, const std::vector<std::string>& offered);

// Past this the answer's head is refused rather than read further.
inline constexpr size_t kMaxAnswerHead = 64 * 1024;

}  // namespace zembra::socket
