#include "shell/dev/dev_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/assets.h"
#include "app/policy.h"
#include "bridge/messages.h"

namespace zembra::dev {
namespace {

// Sends block their worker for as long as their server takes to answer, so
// the pool serves 64 at once with room beside them for their cancels, saves
// and assets. (Debian's compiled library ignores CPPHTTPLIB_THREAD_POOL_COUNT.)
constexpr size_t kWorkers = 96;
// How often an idle event stream looks whether its page is still there.
constexpr std::chrono::milliseconds kStreamCheck{250};

void applyHeaders(const std::string& policy, httplib::Response& response) {
  policy::Headers headers;
  policy::withPolicy(policy, headers);
  for (const auto& [name, value] : headers) {
    response.headers.erase(name);  // replace, never repeat
    response.set_header(name, value);
  }
}

void reply(httplib::Response& response, int status, std::string text) {
  response.status = status;
  // With the charset named, the HTTP library leaves the reply uncompressed: compressing a
  // 50 MB response body at its default level holds the page up for half a minute on loopback.
  response.set_content(std::move(text), "application/json; charset=utf-8");
}

void answerError(httplib::Response& response, int status, Error why) {
  reply(response, status, bridge::replyText(std::move(why)));
}

}  // namespace

struct Server::Impl {
  ServerOptions options;
  bridge::Outbox outbox;
  bridge::Calls calls;
  // The latest event stream's number: a page that opens a new one (a reload)
  // takes the events from there on, and the stream before it ends.
  std::atomic<uint64_t> streams{0};
  httplib::Server http;
  int listener = -1;  // the listening socket, once made
  // The library ignores a stop that comes before it is listening, so a stop
  // asked that early is kept here and serve() either does not start or is
  // stopped once it runs.
  std::atomic<bool> stopping{false};
  std::atomic<bool> served{false};
  std::string ownHost;  // 127.0.0.1:<port>
  std::string ownOrigin;

  Impl(ServerOptions opts, const bridge::Dispatcher& dispatcher)
      : options(std::move(opts)), calls(dispatcher, &outbox) {}

  // Runs on the head alone, before any body is read: a request must name our
  // own address as its host (a page on another name that resolves here, a
  // rebound name, gets nothing), and a bridge request must carry the token
  // and no other origin. A refused request's body is never read.
  bool admit(const httplib::Request& request, httplib::Response& response) {
    auto refuse = [&](const char* why) {
      answerError(response, 403, plainError(why));
      return false;
    };
    if (request.get_header_value("Host") != ownHost) return refuse("requests for another host are refused");
    if (!request.path.starts_with("/__bridge/")) return true;
    if (request.get_header_value("X-Zembra-Token") != options.token || options.token.empty())
      return refuse("the bridge token is missing or wrong");
    if (request.has_header("Origin") && request.get_header_value("Origin") != ownOrigin)
      return refuse("calls from another origin are refused");
    return true;
  }

  void call(const httplib::Request& request, httplib::Response& response) {
    auto call = bridge::parseCall(request.body);
    if (!call) return answerError(response, 400, std::move(call).error());
    reply(response, 200, calls.answer(call->id, call->method, call->args));
  }

  void cancel(const httplib::Request& request, httplib::Response& response) {
    auto id = bridge::parseCancel(request.body);
    if (!id) return answerError(response, 400, std::move(id).error());
    reply(response, 200, bridge::cancelledText(calls.cancel(*id)));
  }

  // One long-lived answer carrying the events as lines. The head goes out at
  // once, so the page knows it is listening when its request is answered.
  void events(const httplib::Request&, httplib::Response& response) {
    uint64_t stream = ++streams;
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider("application/x-ndjson", [this, stream](size_t, httplib::DataSink& sink) {
      while (streams == stream && !outbox.closed()) {
        std::string lines = bridge::eventLines(outbox.take(kStreamCheck));
        if (!lines.empty()) return sink.write(lines.data(), lines.size());
        if (!sink.is_writable()) return false;
      }
      sink.done();
      return true;
    });
  }

  void asset(const httplib::Request& request, httplib::Response& response) {
    const assets::File* file = assets::find(request.path);
    if (!file) {
      response.status = 404;
      response.set_content("404 page not found\n", "text/plain; charset=utf-8");
      return;
    }
    response.status = 200;
    response.set_content(file->bytes.data(), file->bytes.size(),
                         std::string(assets::mediaType(file->path, file->bytes)));
  }
};

Server::Server(ServerOptions options, const bridge::Dispatcher& dispatcher)
    : impl_(std::make_unique<Impl>(std::move(options), dispatcher)) {
  Impl& impl = *impl_;
  impl.http.Post("/__bridge/call", [&impl](const httplib::Request& q, httplib::Response& r) { impl.call(q, r); });
  impl.http.Post("/__bridge/cancel", [&impl](const httplib::Request& q, httplib::Response& r) { impl.cancel(q, r); });
  impl.http.Get("/__bridge/events", [&impl](const httplib::Request& q, httplib::Response& r) { impl.events(q, r); });
  impl.http.Get(".*", [&impl](const httplib::Request& q, httplib::Response& r) { impl.asset(q, r); });
  impl.http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  impl.http.set_socket_options([&impl](socket_t socket) {
    httplib::default_socket_options(socket);
    // Accepted connections take it from here. Without it a reply written in two parts waits for the
    // page's delayed acknowledgement of the first, about 40 ms on a kept-alive connection.
    int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    impl.listener = socket;
  });
  impl.http.set_pre_routing_handler([&impl](const httplib::Request& q, httplib::Response& r) {
    return impl.admit(q, r) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
  });
  // Every answer carries the policy: assets, bridge replies, and errors such as
  // an unknown bridge path or a wrong HTTP method.
  impl.http.set_post_routing_handler(
      [&impl](const httplib::Request&, httplib::Response& r) { applyHeaders(impl.options.policy, r); });
  impl.http.set_error_handler(
      [&impl](const httplib::Request&, httplib::Response& r) { applyHeaders(impl.options.policy, r); });
  impl.http.set_payload_max_length(512ull * 1024 * 1024);
}

Server::~Server() { stop(); }

Result<int> Server::bind() {
  int port = impl_->options.port;
  if (port == 0)
    port = impl_->http.bind_to_any_port("127.0.0.1");
  else if (!impl_->http.bind_to_port("127.0.0.1", port))
    port = -1;
  if (port <= 0)
    return plainError("listen on 127.0.0.1:" + std::to_string(impl_->options.port) + ": the port cannot be bound");
  // The library listens with a backlog of 5: of many calls that arrive
  // together, most connections would be dropped and retried seconds later.
  if (impl_->listener >= 0) ::listen(impl_->listener, SOMAXCONN);
  impl_->ownHost = "127.0.0.1:" + std::to_string(port);
  impl_->ownOrigin = "http://" + impl_->ownHost;
  return port;
}

void Server::serve() {
  if (!impl_->stopping) impl_->http.listen_after_bind();
  impl_->served = true;
}

void Server::stop() {
  impl_->outbox.close();  // ends the event stream, which would hold a worker
  impl_->stopping = true;
  while (!impl_->served && !impl_->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->http.stop();
}

}  // namespace zembra::dev
