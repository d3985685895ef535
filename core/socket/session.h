// One WebSocket connection from the handshake to the close, driven on the
// thread that calls run(): our stream below, wslay's framing above it.
// Messages in are handed over in batches (by time and by size, never one by
// one), so a server sending as fast as it can costs the page a few updates a
// second. Sends and closes come from other threads through a queue and a
// wake-up of the loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/result.h"
#include "send/records.h"
#include "send/transport.h"
#include "socket/stream.h"

namespace zembra::socket {

// The largest message taken in; a longer one closes the connection (1009).
inline constexpr uint64_t kMaxMessageBytes = 16 * 1024 * 1024;
// How long a batch of messages may wait before it is handed over, while
// more keep coming; a batch goes at once when the server pauses kBatchIdle.
inline constexpr std::chrono::milliseconds kBatchDelay{25};
inline constexpr std::chrono::milliseconds kBatchIdle{2};
// A batch is handed over at once when it holds this many bytes.
inline constexpr size_t kBatchBytes = 256 * 1024;
// After our close frame, how long the server has to answer with its own.
inline constexpr std::chrono::seconds kCloseWait{5};

struct OpenRequest {
  std::string url;
  std::vector<send::Header> headers;
  std::vector<std::string> protocols;
  send::TransportOptions transport;
};

enum class Kind { Text, Binary, Ping, Pong };

// A message as the log shows it.
struct Message {
  bool incoming = true;
  Kind kind = Kind::Text;
  std::string data;  // the bytes as they travelled
  int64_t atMs = 0;  // since the Unix epoch
};

struct Opened {
  int status = 101;
  std::vector<send::Header> headers;
  std::string protocol;  // the subprotocol the server chose, empty for none
  std::string tls;       // "TLSv1.3", empty for ws://
};

struct Ended {
  int code = 1005;  // the close code, 1006 when the connection was lost without one
  std::string reason;
  bool byServer = false;
  std::string error;  // set when the connection ended on a fault, in words
};

struct SessionSink {
  std::function<void(const Opened&)> opened;
  // The batch is the session's own, reused: copy what must outlive the call.
  std::function<void(const std::vector<Message>&)> messages;
};

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Any thread. Fails when the connection is not open (yet or any more).
  Status send(Kind kind, std::string data);
  // Any thread: starts the closing handshake with this code and reason.
  Status close(int code, std::string reason);

  // Connects, checks the handshake and runs the connection until it ends.
  // A handshake or connection that fails before it opens is the error; once
  // open, how it ended is the answer (a fault included). Cancelling the
  // token drops the connection at once.
  Result<Ended> run(CancelToken& context, const OpenRequest& request, const SessionSink& sink);

 private:
  enum class State { Connecting, Open, Ended };

  Wake wake_;
  std::mutex mu_;
  State state_ = State::Connecting;
  std::vector<Message> outgoing_;
  bool closeAsked_ = false;
  int closeCode_ = 1000;
  std::string closeReason_;
};

}  // namespace zembra::socket
