// The App's WebSocket methods: the page opens a connection by an id of its
// own and reaches it by that id while the opening call runs.
#include "app/app.h"
#include "socket/records.h"

namespace zembra {

// Connects the page's socket calls to sessions kept in sockets_ under the page's id. SocketOpen
// registers a session and stays inside its run call, posting the opening and the batches of
// messages as events, then returns what run gave. SocketSend and SocketClose look the session up
// by the same id, so they depend on it still being registered.
Result<json::Value> App::SocketOpen(CancelToken& context, const bridge::Events& events, const json::Value& connection) {
  const json::Value* id = connection.find("id");
  if (!id || !id->isString()) return plainError("read the connection: id must be text");
  auto request = TRY(socket::openRequestFromJson(connection));
  auto session = TRY(sockets_.add(id->asString()));
  // Created only after add has succeeded, so a failed add removes nothing. From here on each
  // return, an error from run included, takes the session out again.
  struct Forget {
    socket::Sessions& sockets;
    const std::string& id;
    ~Forget() { sockets.remove(id); }
  } forget{sockets_, id->asString()};
  socket::SessionSink sink{
      [&events](const socket::Opened& opened) { events.post("socket-open", socket::toJson(opened)); },
      [&events](const std::vector<socket::Message>& messages) {
        events.postWritten("socket-messages", socket::batchJson(messages));
      }};
  return socket::toJson(TRY(session->run(context, request, sink)));
}

Status App::SocketSend(const std::string& id, const json::Value& message) {
  auto session = TRY(sockets_.find(id));
  auto [kind, data] = TRY(socket::outgoingFromJson(message));
  return session->send(kind, std::move(data));
}

Status App::SocketClose(const std::string& id, const json::Value& close) {
  auto session = TRY(sockets_.find(id));
  const json::Value* code = close.find("code");
  const json::Value* reason = close.find("reason");
  // A missing code becomes 1000, the WebSocket status for a normal closure; one that is present
  // but not a whole number is refused.
  auto number = code ? code->toInt() : std::optional<int64_t>(1000);
  if (!number) return plainError("read the close: code must be a whole number");
  if (reason && !reason->isString()) return plainError("read the close: reason must be text");
  return session->close(static_cast<int>(*number), reason ? reason->asString() : "");
}

}  // namespace zembra
