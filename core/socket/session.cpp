/*
 * Connects, upgrades and then pumps one WebSocket. run() sends the handshake and checks the
 * answer, then repeats one pass: take queued sends and any asked-for close under the mutex, hand
 * them to wslay, write, wait, read. wslay calls back into the functions here, which find the
 * stream and the batch through the Loop given as user pointer. Messages of both directions gather
 * in that batch until flush() gives it to the sink. After the last pass the Ended answer is chosen
 * from who closed first and what failed. send() and close() touch only the mutex-guarded fields
 * and the wake-up.
 */
#include "socket/session.h"

#include <simdjson.h>
#include <wslay/wslay.h>

#include <openssl/rand.h>

#include <optional>

#include "socket/handshake.h"

namespace zembra::socket {
namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock time for the log's stamps. Deadlines and batch delays use the steady Clock instead,
// so a change of the system time can't stretch or cut them.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint8_t opcodeOf(Kind kind) {
  switch (kind) {
    case Kind::Text:
      return WSLAY_TEXT_FRAME;
    case Kind::Binary:
      return WSLAY_BINARY_FRAME;
    case Kind::Ping:
      return WSLAY_PING;
    case Kind::Pong:
      return WSLAY_PONG;
  }
  // Reached only by a value outside the enum; without a default case the compiler can still warn
  // about a new Kind.
  return WSLAY_TEXT_FRAME;
}

struct WslayFree {
  void operator()(wslay_event_context_ptr context) const { wslay_event_context_free(context); }
};

// Writes all of `bytes` before `deadline`, waiting as the stream asks.
Status writeAll(Stream& stream, std::string_view bytes, const Wake& wake, Clock::time_point deadline) {
  while (!bytes.empty()) {
    size_t count = 0;
    switch (stream.write(bytes.data(), bytes.size(), count)) {
      case Io::Done:
        // A write may take only a part: if 100 of 300 bytes went out, the next turn offers the
        // other 200.
        bytes.remove_prefix(count);
        continue;
      case Io::WouldBlock:
        break;
      case Io::Closed:
      case Io::Failed:
        return plainError("The connection ended while the handshake was sent.");
    }
    if (Clock::now() >= deadline) return plainError("The handshake timed out.");
    // Sleeps in slices of 100 ms so that the deadline is looked at again even when the socket
    // stays full.
    stream.wait(true, wake, std::chrono::milliseconds(100));
  }
  return {};
}

// Reads the answer's head, up to the blank line; what came after it is given
// back to the stream, as it is the first frames' bytes.
Result<std::string> readHead(Stream& stream, const Wake& wake, CancelToken& context, Clock::time_point deadline) {
  std::string read;
  char buffer[4096];
  while (true) {
    if (auto end = read.find("\r\n\r\n"); end != std::string::npos) {
      // This must come before the resize, which cuts these bytes off. With the blank line found at
      // 120, the head is bytes 0 to 119 and the frames start at 124.
      stream.unread(read.substr(end + 4));
      read.resize(end);
      return read;
    }
    // Checked only while the end of the head is still missing, so `read` can pass the limit by at
    // most one buffer before it is refused.
    if (read.size() > kMaxAnswerHead) return plainError("The server's answer to the handshake is too long.");
    if (context.cancelled()) return plainError("The connection was cancelled.");
    size_t count = 0;
    switch (stream.read(buffer, sizeof buffer, count)) {
      case Io::Done:
        read.append(buffer, count);
        continue;
      case Io::WouldBlock:
        break;
      case Io::Closed:
      case Io::Failed:
        return plainError(read.empty() ? "The server closed the connection without answering the handshake."
                                       : "The server closed the connection in the middle of its answer.");
    }
    if (Clock::now() >= deadline) return plainError("The server did not answer the handshake in time.");
    stream.wait(false, wake, std::chrono::milliseconds(100));
    // A poke left in place would make each later wait return at once. Nothing is lost by taking
    // it, as the cancelled flag stays set and is read at the top of the loop.
    wake.drain();
  }
}

// What a message costs in a batch beside its bytes, about: its JSON record.
constexpr size_t kRecordBytes = 64;

// The running connection: wslay's callbacks reach the stream and the batch
// through this.
struct Loop {
  Stream& stream;
  const SessionSink& sink;
  std::vector<Message> batch;
  size_t batchBytes = 0;
  std::optional<Clock::time_point> batchSince;
  bool streamEnded = false;
  std::string fault;  // our words for why we ended it
  std::optional<int> serverCode;
  std::string serverReason;
  int64_t readAtMs = 0;  // when the current read began: its messages share it

  // wslay reads all that has arrived in one go, a whole flood included, so
  // a batch is closed here, as messages come, and never grows past its bound.
  void add(Message message) {
    // The fixed cost per record bounds floods of empty messages too: at 64 bytes each, 4096 of
    // them reach the 256 KB limit. A single message over the limit is handed over at once.
    batchBytes += message.data.size() + kRecordBytes;
    batch.push_back(std::move(message));
    // Set by the first message of a batch only, so the delay counts from the oldest one waiting.
    if (!batchSince) batchSince = Clock::now();
    // The clock is read once per 256 messages: a flood must not pay for it on each.
    if (batchBytes >= kBatchBytes || (batch.size() % 256 == 0 && late())) flush();
  }
  bool late() const { return batchSince && Clock::now() - *batchSince >= kBatchDelay; }
  // Runs on the thread of run() with the mutex free, so the sink may call send() or close() from
  // inside. Clearing batchSince matters beyond late(): the main loop picks its waiting time by it.
  void flush() {
    if (batch.empty()) return;
    sink.messages(batch);
    batch.clear();
    batchBytes = 0;
    batchSince.reset();
  }
};

// What wslay's read and write callbacks answer for one move of the stream.
ssize_t answerFor(wslay_event_context_ptr context, Loop& loop, Io io, size_t count) {
  switch (io) {
    case Io::Done:
      return static_cast<ssize_t>(count);
    case Io::WouldBlock:
      // wslay tells "try later" from "broken" by this error, not by the -1. Would-block lets its
      // call end normally, while a callback failure makes it return an error, which ends the main
      // loop.
      wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
      return -1;
    case Io::Closed:
    case Io::Failed:
      loop.streamEnded = true;
      wslay_event_set_error(context, WSLAY_ERR_CALLBACK_FAILURE);
      return -1;
  }
  return -1;
}

ssize_t receive(wslay_event_context_ptr context, uint8_t* buffer, size_t size, int, void* user) {
  auto& loop = *static_cast<Loop*>(user);
  size_t count = 0;
  Io io = loop.stream.read(buffer, size, count);
  return answerFor(context, loop, io, count);
}

ssize_t transmit(wslay_event_context_ptr context, const uint8_t* data, size_t size, int, void* user) {
  auto& loop = *static_cast<Loop*>(user);
  size_t count = 0;
  Io io = loop.stream.write(data, size, count);
  return answerFor(context, loop, io, count);
}

// The protocol wants each client frame masked with an unpredictable key. If no random bytes can be
// had, -1 stops the sending rather than let a frame out with a guessable key.
int mask(wslay_event_context_ptr, uint8_t* buffer, size_t size, void*) {
  return RAND_bytes(buffer, static_cast<int>(size)) == 1 ? 0 : -1;
}

void messageIn(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* arg, void* user) {
  auto& loop = *static_cast<Loop*>(user);
  // Copied because wslay's buffer is valid only during this callback. A fragmented message arrives
  // here once, already joined.
  auto bytes = std::string(reinterpret_cast<const char*>(arg->msg), arg->msg_length);
  switch (arg->opcode) {
    case WSLAY_TEXT_FRAME:
      loop.add({true, Kind::Text, std::move(bytes), loop.readAtMs});
      return;
    case WSLAY_BINARY_FRAME:
      loop.add({true, Kind::Binary, std::move(bytes), loop.readAtMs});
      return;
    case WSLAY_PING:
      loop.add({true, Kind::Ping, std::move(bytes), loop.readAtMs});
      return;
    case WSLAY_PONG:
      loop.add({true, Kind::Pong, std::move(bytes), loop.readAtMs});
      return;
    case WSLAY_CONNECTION_CLOSE:
      // An empty close frame has no code; 1005 is the protocol's number for that and is never sent
      // itself.
      loop.serverCode = arg->status_code == 0 ? 1005 : arg->status_code;
      // The payload is the two bytes of the code, then the reason.
      if (bytes.size() >= 2) loop.serverReason = bytes.substr(2);
      // The close code is kept even when the reason is dropped, and an earlier fault is not
      // overwritten.
      if (!simdjson::validate_utf8(loop.serverReason.data(), loop.serverReason.size())) {
        loop.serverReason.clear();
        if (loop.fault.empty()) loop.fault = "The server's close reason is not valid UTF-8.";
      }
      return;
    default:
      return;
  }
}

// Our words for a close wslay sent on its own, on a fault of the server's
// (it checks the message size and the UTF-8 of text itself).
std::string faultOf(uint16_t code) {
  switch (code) {
    case WSLAY_CODE_MESSAGE_TOO_BIG:
      return "The server sent a message over the 16 MB limit; the connection was closed.";
    case WSLAY_CODE_INVALID_FRAME_PAYLOAD_DATA:
      return "The server sent text that is not valid UTF-8; the connection was closed.";
    default:
      return "The server broke the WebSocket protocol (close code " + std::to_string(code) +
             "); the connection was closed.";
  }
}

}  // namespace

Status Session::send(Kind kind, std::string data) {
  // 125 bytes is the most the protocol lets a control frame carry.
  if ((kind == Kind::Ping || kind == Kind::Pong) && data.size() > 125)
    return plainError("A ping carries at most 125 bytes.");
  if (kind == Kind::Text && !simdjson::validate_utf8(data.data(), data.size()))
    return plainError("A text message must be valid UTF-8.");
  if (data.size() > kMaxMessageBytes) return plainError("A message may be at most 16 MB.");
  {
    std::lock_guard lock(mu_);
    // Once a close has been asked for, no new message is accepted, even though the state is still
    // Open.
    if (state_ != State::Open || closeAsked_) return plainError("The connection is not open.");
    outgoing_.push_back({false, kind, std::move(data), 0});
  }
  // The poke follows the push, so that a loop woken by it finds the message in the queue.
  wake_.poke();
  return {};
}

Status Session::close(int code, std::string reason) {
  // 1000 and 3000 pass, while 1001 and 2999 are refused: the codes between are not for an
  // application to send.
  if (code != 1000 && (code < 3000 || code > 4999)) return plainError("A close code is 1000, or from 3000 to 4999.");
  // The reason shares the 125 bytes of a control frame with the two-byte code, which leaves 123.
  if (reason.size() > 123) return plainError("A close reason is at most 123 bytes.");
  {
    std::lock_guard lock(mu_);
    // A close during the connecting phase is accepted and remembered; if the connection opens, the
    // first pass of the loop sends it.
    if (state_ == State::Ended) return plainError("The connection is not open.");
    closeAsked_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
  }
  wake_.poke();
  return {};
}

Result<Ended> Session::run(CancelToken& context, const OpenRequest& request, const SessionSink& sink) {
  // Covers each way out, the early returns of TRY included. As the first local it is destroyed
  // last, after the stream and wslay's context are gone; from then on send() and close() fail.
  struct EndOnExit {
    Session& session;
    ~EndOnExit() {
      std::lock_guard lock(session.mu_);
      session.state_ = State::Ended;
    }
  } endOnExit{*this};
  if (!wake_.valid()) return plainError("The connection could not be set up.");
  // Without this, a cancel would go unnoticed until the current wait timed out.
  CancelHook hook(context, [this] { wake_.poke(); });

  Target target = TRY(targetOf(request.url));
  // The key and the offered protocols are kept because the server's answer is checked against them
  // below.
  auto offered = offeredProtocols(request.headers, request.protocols);
  std::string key = newKey();
  std::string handshake = TRY(requestText(target, request.headers, request.protocols, key));
  auto connectBy = request.transport.connectTimeout.count() > 0 ? Clock::now() + request.transport.connectTimeout
                                                                : Clock::time_point::max();
  auto stream = TRY(Stream::open(target.endpoint, request.transport, wake_, connectBy));
  TRY(writeAll(*stream, handshake, wake_, connectBy));
  std::string head = TRY(readHead(*stream, wake_, context, connectBy));
  Answer answer = TRY(checkAnswer(head, key, offered));
  {
    // The state turns to Open before the sink hears of it, so a send() from inside opened() is
    // accepted. The lock is released first, as that send() takes it too.
    std::lock_guard lock(mu_);
    if (context.cancelled()) return plainError("The connection was cancelled.");
    state_ = State::Open;
  }
  sink.opened(Opened{answer.status, answer.headers, answer.protocol, stream->tlsVersion()});

  Loop loop{*stream, sink, {}, 0, {}, false, {}, {}, {}};
  wslay_event_callbacks callbacks{receive, transmit, mask, nullptr, nullptr, nullptr, messageIn};
  wslay_event_context_ptr raw = nullptr;
  if (wslay_event_context_client_init(&raw, &callbacks, &loop) != 0)
    return plainError("The connection could not be set up.");
  // Declared after the stream and the loop, so the context is freed before the objects its
  // callbacks point to.
  std::unique_ptr<wslay_event_context, WslayFree> framing(raw);
  // wslay checks this itself and sends the 1009 close on its own; the outcome is then worded by
  // faultOf().
  wslay_event_config_set_max_recv_msg_length(raw, kMaxMessageBytes);

  bool closeQueued = false;
  bool weClosedFirst = false;
  std::optional<Clock::time_point> closeBy;
  while (!context.cancelled()) {
    std::vector<Message> sending;
    {
      std::lock_guard lock(mu_);
      // Takes the whole queue in one swap, so senders never wait while messages are framed or the
      // sink runs.
      sending.swap(outgoing_);
      if (closeAsked_ && !closeQueued) {
        closeQueued = true;
        // If the server's close has already come in, ours is only a reply, and the end still
        // counts as the server's.
        if (!wslay_event_get_close_received(raw)) weClosedFirst = true;
        wslay_event_queue_close(raw, static_cast<uint16_t>(closeCode_),
                                reinterpret_cast<const uint8_t*>(closeReason_.data()), closeReason_.size());
        closeBy = Clock::now() + kCloseWait;
      }
    }
    for (Message& message : sending) {
      wslay_event_msg frame{opcodeOf(message.kind), reinterpret_cast<const uint8_t*>(message.data.data()),
                            message.data.size()};
      if (wslay_event_queue_msg(raw, &frame) != 0) continue;
      // Outgoing messages join the batch of the incoming ones, stamped when queued. wslay holds
      // its own copy of the payload by now, so the data can be moved away.
      message.atMs = nowMs();
      loop.add(std::move(message));
    }
    if (wslay_event_want_write(raw) && wslay_event_send(raw) != 0) break;
    // wslay wants neither once the closing is finished on both sides, or after it has sent a close
    // for a fault.
    if (!wslay_event_want_read(raw) && !wslay_event_want_write(raw)) break;
    if (loop.streamEnded) break;
    // Bytes already read into pending_ or OpenSSL's buffer don't show in poll(2), so waiting for
    // the socket could stall with data at hand.
    if (!stream->hasPending()) {
      // A batch waits for more only while more comes: a pause hands it over.
      auto wait = loop.batchSince ? kBatchIdle : std::chrono::milliseconds(1000);
      // With a batch open the wait is 2 ms: messages 1 ms apart keep it gathering until 25 ms have
      // passed, a longer gap hands it over here.
      if (!stream->wait(wslay_event_want_write(raw), wake_, wait)) loop.flush();
      // Drained before the queue is looked at in the next pass. A message whose poke is swallowed
      // here is already queued, and a later poke ends the next wait.
      wake_.drain();
    }
    loop.readAtMs = nowMs();
    if (wslay_event_want_read(raw) && wslay_event_recv(raw) != 0) break;
    if (loop.late()) loop.flush();
    // Looked at once per pass, and a pass may wait up to a second, so a silent server is given up
    // after about five to six seconds.
    if (closeBy && Clock::now() >= *closeBy) break;
  }
  // The last messages reach the sink before run() returns the outcome.
  loop.flush();

  Ended ended;
  // A close was sent that neither answers the server's nor was asked for through close(), so wslay
  // sent it over a fault.
  if (!closeQueued && wslay_event_get_close_sent(raw) && !wslay_event_get_close_received(raw)) {
    ended.code = wslay_event_get_status_code_sent(raw);
    ended.error = faultOf(static_cast<uint16_t>(ended.code));
    return ended;
  }
  ended.error = loop.fault;
  // The server's close frame decides the outcome, even if the token was cancelled as well.
  if (loop.serverCode) {
    ended.code = *loop.serverCode;
    ended.reason = loop.serverReason;
    ended.byServer = !weClosedFirst;
  } else if (weClosedFirst && !context.cancelled()) {
    ended.code = closeCode_;
    ended.reason = closeReason_;
    ended.error = "The server did not answer the close in time.";
  } else if (context.cancelled()) {
    // Cancelling is no fault, so the error stays empty.
    ended.code = 1001;
  } else {
    ended.code = 1006;
    // A plain end of the stream leaves no failure text, so the general sentence is used then.
    ended.error = loop.streamEnded && !stream->failure().empty()
                      ? stream->failure()
                      : "The connection was lost without a closing handshake.";
  }
  return ended;
}

}  // namespace zembra::socket
