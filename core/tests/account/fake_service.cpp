/*
 * An HTTP server on a loopback port that plays the account service for tests. The test thread sets
 * answers by method and path, while the server's threads record each GET or POST and look its
 * answer up, all under one mutex. A test can also hold one request open: hold names the path,
 * waitUntilHeld waits for it to arrive, and release lets it finish.
 */
#include "fake_service.h"

#include "json/write.h"

namespace zembra::testing {

FakeAccountService::FakeAccountService() {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  // The system picks a free port, so several services can run at once. The constructor returns
  // only when the server is running, so a test may send requests at once.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAccountService::~FakeAccountService() {
  // Comes first, since a handler still held would otherwise keep the join below waiting until its
  // own time limit.
  release();
  server_.stop();
  thread_.join();
}

void FakeAccountService::answer(const std::string& method, const std::string& path, Reply reply) {
  std::lock_guard lock(mu_);
  replies_[method + " " + path] = std::move(reply);
}

void FakeAccountService::hold(const std::string& path) {
  std::lock_guard lock(mu_);
  holdPath_ = path;
  holding_ = false;
  released_ = false;
}

// False when no request reached the held path within 20 seconds.
bool FakeAccountService::waitUntilHeld() {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return holding_; });
}

void FakeAccountService::release() {
  std::lock_guard lock(mu_);
  released_ = true;
  changed_.notify_all();
}

std::vector<Received> FakeAccountService::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

size_t FakeAccountService::count(const std::string& path) const {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const auto& r : received_) n += r.path == path;
  return n;
}

void FakeAccountService::handle(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mu_);
  received_.push_back({request.method, request.path, request.headers, request.body});
  if (!holdPath_.empty() && request.path == holdPath_) {
    // Clearing the path makes the hold good for one request; later ones to it pass straight
    // through.
    holdPath_.clear();
    holding_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
  }
  // Looked up after the hold, so an answer set while the request was held is the one it gets.
  auto found = replies_.find(request.method + " " + request.path);
  Reply reply = found != replies_.end() ? found->second
                                        : Reply{404, R"({"code":"not_found","message":"There is no such endpoint."})"};
  lock.unlock();
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  response.set_content(reply.body, reply.type);
}

std::string signInAnswer(const std::string& token, const std::string& id, const std::string& name,
                         const std::string& email, const std::string& expiresAt) {
  json::Object session;
  // An empty expiry leaves the field out; the session object is still sent, empty.
  if (!expiresAt.empty()) session.emplace_back("expiresAt", expiresAt);
  return json::write(json::Object{{"token", token},
                                  {"user", json::Object{{"id", id}, {"name", name}, {"email", email}}},
                                  {"session", std::move(session)}});
}

}  // namespace zembra::testing
