/*
 * Turns a WebSocket URL into a connection target, writes the HTTP Upgrade request for it and
 * judges the server's answer. The result of targetOf feeds requestText, and the key placed in the
 * request is handed again to checkAnswer, which recomputes the accept value from it. The caller
 * must keep that key, and the list offeredProtocols gives for the same headers and protocols, or a
 * proper answer is refused. No state is held between calls.
 */
#include "socket/handshake.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>

#include "base/base64.h"
#include "base/text.h"
#include "send/url.h"

namespace zembra::socket {
namespace {

// Fixed by RFC 6455 and appended to the key by both sides; with a single character changed,
// acceptFor would match no conforming server.
constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool isOwnedHeader(std::string_view name) {
  for (std::string_view owned : {"host", "upgrade", "connection", "sec-websocket-key", "sec-websocket-version",
                                 "sec-websocket-extensions", "sec-websocket-protocol"})
    if (text::equalsIgnoringAsciiCase(name, owned)) return true;
  return false;
}

// Used for header names and subprotocols alike. Spaces, control characters, DEL, non-ASCII bytes
// and the listed separators are refused, so a name that passes cannot hold a colon, a comma or a
// line break.
bool isToken(std::string_view name) {
  // all_of is true for an empty range, so the empty name needs its own refusal.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f && std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
  });
}

// The comma-separated items of a header value, trimmed, empty ones left out.
std::vector<std::string> listItems(std::string_view value) {
  std::vector<std::string> items;
  while (!value.empty()) {
    auto comma = value.find(',');
    auto item = text::trim(value.substr(0, comma), text::kBlanks);
    if (!item.empty()) items.emplace_back(item);
    // The last item has no comma after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return items;
}

// Gives the first match, or null. The pointer points into `headers`, so it holds only while that
// vector is unchanged; checkAnswer looks headers up after its list is complete.
const send::Header* findHeader(const std::vector<send::Header>& headers, std::string_view name) {
  for (const auto& header : headers)
    if (text::equalsIgnoringAsciiCase(header.name, name)) return &header;
  return nullptr;
}

size_t countHeaders(const std::vector<send::Header>& headers, std::string_view name) {
  return static_cast<size_t>(std::count_if(headers.begin(), headers.end(), [name](const send::Header& header) {
    return text::equalsIgnoringAsciiCase(header.name, name);
  }));
}

}  // namespace

Result<Target> targetOf(std::string_view text) {
  auto url = send::parseUrl(text);
  if (!url) return plainError("The URL is not valid: " + url.error().message + ".");
  Target target;
  if (url->scheme != "ws" && url->scheme != "wss") return plainError("A WebSocket URL starts with ws:// or wss://.");
  target.endpoint.secure = url->scheme == "wss";
  std::string host = url->host;
  // An IPv6 literal loses its brackets for the endpoint: "[::1]" becomes "::1". The Host header
  // below is built from url->host and keeps them.
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  target.endpoint.host = host;
  std::string defaultPort = target.endpoint.secure ? "443" : "80";
  target.endpoint.port = url->port.empty() ? defaultPort : url->port;
  // The port is left out when it is the scheme's own: wss with port 443 gives the bare host, while
  // ws with port 443 keeps ":443".
  target.host = url->host + (url->port.empty() || url->port == defaultPort ? "" : ":" + url->port);
  // The normal form is scheme://authority/path?query; the resource is what follows the authority.
  std::string_view normal = url->normal;
  auto afterScheme = normal.find("://");
  auto slash = normal.find_first_of("/?", afterScheme + 3);
  target.resource = slash == std::string_view::npos ? "/" : std::string(normal.substr(slash));
  // A request line needs a path, so a resource of "?x=1" becomes "/?x=1".
  if (target.resource.front() == '?') target.resource.insert(0, "/");
  return target;
}

std::string newKey() {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  return base64::encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string acceptFor(std::string_view key) {
  // The key is hashed as its base64 text, not decoded first. The 20-byte digest encodes to 28
  // characters.
  std::string joined = std::string(key) + std::string(kGuid);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
  return base64::encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The order is that of `protocols`, then of the headers; a repeated name keeps its first place.
// The comparison minds case, so "chat" and "Chat" are both offered. With "chat" and "v2" in the
// list and a header of "v2,x", the result is chat, v2, x.
std::vector<std::string> offeredProtocols(const std::vector<send::Header>& headers,
                                          const std::vector<std::string>& protocols) {
  std::vector<std::string> offered;
  auto add = [&offered](std::string protocol) {
    if (!protocol.empty() && std::find(offered.begin(), offered.end(), protocol) == offered.end())
      offered.push_back(std::move(protocol));
  };
  for (const auto& protocol : protocols) add(std::string(text::trim(protocol, text::kBlanks)));
  for (const auto& header : headers)
    if (text::equalsIgnoringAsciiCase(header.name, "sec-websocket-protocol"))
      for (auto& item : listItems(header.value)) add(std::move(item));
  return offered;
}

Result<std::string> requestText(const Target& target, const std::vector<send::Header>& headers,
                                const std::vector<std::string>& protocols, std::string_view key) {
  auto offered = offeredProtocols(headers, protocols);
  for (const auto& protocol : offered)
    if (!isToken(protocol)) return plainError("The subprotocol \"" + protocol + "\" is not a valid name.");
  std::string out = "GET " + target.resource + " HTTP/1.1\r\nHost: " + target.host +
                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + std::string(key) +
                    "\r\nSec-WebSocket-Version: 13\r\n";
  // With nothing to offer the header is left out entirely, since it may not be sent without a
  // name.
  if (!offered.empty()) {
    out += "Sec-WebSocket-Protocol: ";
    for (size_t i = 0; i < offered.size(); ++i) out += (i ? ", " : "") + offered[i];
    out += "\r\n";
  }
  for (const auto& header : headers) {
    if (!isToken(header.name)) return plainError("The header name \"" + header.name + "\" is not valid.");
    if (header.value.find_first_of("\r\n") != std::string::npos)
      return plainError("The header " + header.name + " holds a line break.");
    // Skipped after the checks above, so a line break in an owned header still fails the request.
    // The user's subprotocol header is skipped too, because its items are already merged into
    // `offered`.
    if (isOwnedHeader(header.name)) continue;
    out += header.name + ": " + header.value + "\r\n";
  }
  out += "\r\n";
  return out;
}

Result<Answer> checkAnswer(std::string_view head, std::string_view key, const std::vector<std::string>& offered) {
  Answer answer;
  auto lineEnd = head.find("\r\n");
  std::string_view statusLine = head.substr(0, lineEnd);
  // Twelve characters are the 9 of "HTTP/1.1 " and a three-character code; the fixed offsets below
  // rely on this length.
  if (!statusLine.starts_with("HTTP/1.1 ") || statusLine.size() < 12)
    return plainError("The server's answer is not HTTP/1.1, so it is not a WebSocket handshake.");
  std::string_view code = statusLine.substr(9, 3);
  if (std::from_chars(code.data(), code.data() + 3, answer.status).ec != std::errc() ||
      (statusLine.size() > 12 && statusLine[12] != ' '))
    return plainError("The server's status line cannot be read.");
  // In "HTTP/1.1 101 Switching Protocols" the code is at 9 to 11, the space at 12 and the reason
  // from 13. A line that stops after the code has an empty reason.
  answer.reason = std::string(text::trim(statusLine.size() > 12 ? statusLine.substr(13) : "", text::kBlanks));

  std::string_view rest = lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    auto colon = line.find(':');
    // An empty line has no colon and is refused, so the head must come without its closing blank
    // line. A blank before the colon fails isToken.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return plainError("The server's answer holds a header line that cannot be read.");
    answer.headers.push_back(
        {std::string(line.substr(0, colon)), std::string(text::trim(line.substr(colon + 1), text::kBlanks))});
  }

  // Tested after the headers are read, so a garbled header line is reported ahead of a wrong
  // status.
  if (answer.status != 101) {
    std::string said = std::to_string(answer.status) + (answer.reason.empty() ? "" : " " + answer.reason);
    return plainError("The server did not switch to WebSocket: it answered " + said + ".");
  }
  const send::Header* upgrade = findHeader(answer.headers, "upgrade");
  if (!upgrade || !text::equalsIgnoringAsciiCase(upgrade->value, "websocket"))
    return plainError("The server's answer does not say \"Upgrade: websocket\".");
  const send::Header* connection = findHeader(answer.headers, "connection");
  bool upgrades = false;
  // Connection is a list, so "keep-alive, Upgrade" passes, whereas Upgrade above must be the one
  // word.
  if (connection)
    for (const auto& item : listItems(connection->value)) upgrades |= text::equalsIgnoringAsciiCase(item, "upgrade");
  if (!upgrades) return plainError("The server's answer does not say \"Connection: Upgrade\".");
  const send::Header* accept = findHeader(answer.headers, "sec-websocket-accept");
  if (!accept) return plainError("The server's answer has no Sec-WebSocket-Accept.");
  // Base64 minds case, so the comparison is exact. A repeated header is refused even when its
  // first value is right.
  if (countHeaders(answer.headers, "sec-websocket-accept") > 1 || accept->value != acceptFor(key))
    return plainError("The server's Sec-WebSocket-Accept does not match the key sent.");
  if (const send::Header* extensions = findHeader(answer.headers, "sec-websocket-extensions"); extensions) {
    auto items = listItems(extensions->value);
    // requestText leaves out the user's extensions header and adds none, so an extension named
    // here was not requested. An empty list passes.
    if (!items.empty())
      return plainError("The server turned on the extension \"" + items.front() + "\", which was not asked for.");
  }
  if (countHeaders(answer.headers, "sec-websocket-protocol") > 1)
    return plainError("The server chose more than one subprotocol.");
  if (const send::Header* protocol = findHeader(answer.headers, "sec-websocket-protocol"); protocol) {
    // Offered names are never empty, so a header without a value is refused as well, and an empty
    // answer.protocol means the server sent no such header. That is accepted even when
    // subprotocols were offered.
    if (std::find(offered.begin(), offered.end(), protocol->value) == offered.end())
      return plainError("The server chose the subprotocol \"" + protocol->value + "\", which was not offered.");
    answer.protocol = protocol->value;
  }
  return answer;
}

}  // namespace zembra::socket
