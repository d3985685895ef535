// 100,000 small WebSocket messages from a local peer (core/tests/socket/
// peer.py writes them as one burst), timed from the command that starts
// them to the last one counted:
//   - BareWslay: the floor, a client of the same library, wslay's event loop
//     over a non-blocking socket, counting messages and nothing else;
//   - Session: ours, up to what the transport carries to the page: the
//     session with its strict checks, its batches written as bridge events
//     into an outbox and taken from it, the messages counted in the text.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wslay/wslay.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "bridge/events.h"
#include "bridge/messages.h"
#include "socket/records.h"
#include "socket/session.h"
#include "support/process.h"

namespace zembra {
namespace {

constexpr int kMessages = 100000;
const std::string kFlood = "!flood " + std::to_string(kMessages);

const std::string& peerPort() {
  static testing::ChildProcess peer({SOCKET_PYTHON, SOCKET_PEER});
  static const std::string port = [] {
    auto line = peer.readLine(std::chrono::seconds(20));
    return line && line->starts_with("listening ") ? line->substr(10) : std::string();
  }();
  return port;
}

struct Bare {
  int fd = -1;
  int received = 0;
};

ssize_t bareReceive(wslay_event_context_ptr context, uint8_t* buffer, size_t size, int, void* user) {
  ssize_t n = ::recv(static_cast<Bare*>(user)->fd, buffer, size, 0);
  if (n > 0) return n;
  wslay_event_set_error(context, n < 0 && errno == EAGAIN ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
  return -1;
}

ssize_t bareSend(wslay_event_context_ptr context, const uint8_t* data, size_t size, int, void* user) {
  ssize_t n = ::send(static_cast<Bare*>(user)->fd, data, size, MSG_NOSIGNAL);
  if (n >= 0) return n;
  wslay_event_set_error(context, errno == EAGAIN ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
  return -1;
}

int bareMask(wslay_event_context_ptr, uint8_t* buffer, size_t size, void*) {
  std::memset(buffer, 0x5a, size);
  return 0;
}

void bareMessage(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* arg, void* user) {
  if (arg->opcode == WSLAY_TEXT_FRAME) ++static_cast<Bare*>(user)->received;
}

void BareWslay(benchmark::State& state) {
  const std::string& port = peerPort();
  if (port.empty()) return state.SkipWithError("the peer did not start");
  for (auto _ : state) {
    Bare bare;
    bare.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(bare.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return state.SkipWithError("no connection");
    // The handshake unchecked: the floor does no more than it must.
    std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    (void)!::send(bare.fd, request.data(), request.size(), 0);
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(bare.fd, &c, 1, 0) == 1) head += c;
    int on = 1;
    ::setsockopt(bare.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(bare.fd, F_SETFL, O_NONBLOCK);
    wslay_event_callbacks callbacks{bareReceive, bareSend, bareMask, nullptr, nullptr, nullptr, bareMessage};
    wslay_event_context_ptr context = nullptr;
    wslay_event_context_client_init(&context, &callbacks, &bare);
    wslay_event_msg flood{WSLAY_TEXT_FRAME, reinterpret_cast<const uint8_t*>(kFlood.data()), kFlood.size()};
    wslay_event_queue_msg(context, &flood);
    while (bare.received < kMessages) {
      pollfd wait{bare.fd, static_cast<short>(POLLIN | (wslay_event_want_write(context) ? POLLOUT : 0)), 0};
      ::poll(&wait, 1, 1000);
      if (wslay_event_send(context) != 0 || wslay_event_recv(context) != 0) break;
    }
    if (bare.received != kMessages) state.SkipWithError("messages were lost");
    wslay_event_context_free(context);
    ::close(bare.fd);
  }
  state.counters["messages"] = kMessages;
}

void Session(benchmark::State& state) {
  const std::string& port = peerPort();
  if (port.empty()) return state.SkipWithError("the peer did not start");
  for (auto _ : state) {
    bridge::Outbox outbox(1 << 20);
    bridge::Events events(&outbox, "c1");
    socket::Session session;
    CancelToken context;
    socket::OpenRequest request;
    request.url = "ws://127.0.0.1:" + port + "/";
    std::atomic<bool> open = false;
    std::atomic<int> posted = 0;
    std::atomic<size_t> postedBatches = 0;
    socket::SessionSink sink{[&](const socket::Opened&) { open = true; },
                             [&](const std::vector<socket::Message>& messages) {
                               auto text = socket::batchJson(messages);
                               // Counted before the post, so the taker never waits for a batch it has.
                               ++postedBatches;
                               posted += static_cast<int>(messages.size());
                               events.postWritten("socket-messages", text);
                             }};
    std::thread runner([&] { (void)session.run(context, request, sink); });
    while (!open) std::this_thread::yield();
    auto started = std::chrono::steady_clock::now();
    (void)session.send(socket::Kind::Text, kFlood);
    // Taken as the transport takes them, up to the batch that holds the last message; the page's
    // JSON.parse and drawing are timed in the browser (bench/socket/page_bench.mjs).
    size_t batches = 0;
    while (posted <= kMessages || batches < postedBatches) {
      auto taken = outbox.take(std::chrono::milliseconds(1000));
      if (taken.empty()) break;
      batches += taken.size();
      benchmark::DoNotOptimize(taken);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    // The command sent is logged too, as it went out.
    if (posted != kMessages + 1) state.SkipWithError("messages were lost");
    state.counters["batches"] = static_cast<double>(batches);
    context.cancel();
    runner.join();
  }
  state.counters["messages"] = kMessages;
}

BENCHMARK(BareWslay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(30);
// Timed by hand from the command to the last batch: connecting is not part of it.
BENCHMARK(Session)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(30);

}  // namespace
}  // namespace zembra

BENCHMARK_MAIN();
