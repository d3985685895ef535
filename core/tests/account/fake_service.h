// A stand-in for the account service on 127.0.0.1: answers each endpoint as
// a test scripts it, records every request it receives, and can hold a
// request until the test lets it go.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zembra::testing {

struct Received {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;

  bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

struct Reply {
  Reply(int status = 200, std::string body = {}, std::string type = "application/json", httplib::Headers headers = {})
      : status(status), body(std::move(body)), type(std::move(type)), headers(std::move(headers)) {}
  int status;
  std::string body;
  std::string type;
  httplib::Headers headers;
};

class FakeAccountService {
 public:
  FakeAccountService();
  ~FakeAccountService();
  FakeAccountService(const FakeAccountService&) = delete;
  FakeAccountService& operator=(const FakeAccountService&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Unscripted endpoints answer 404 with an error record.
  void answer(const std::string& method, const std::string& path, Reply reply);

  // The next request to `path` waits, before it is answered, until release()
  // (or, so that a failing test cannot hang, 20 seconds).
  void hold(const std::string& path);
  // True once a held request has arrived.
  bool waitUntilHeld();
  void release();

  std::vector<Received> received() const;
  size_t count(const std::string& path) const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::string, Reply> replies_;  // by "METHOD path"
  std::vector<Received> received_;
  std::string holdPath_;
  bool holding_ = false;  // a request is waiting at the hold
  bool released_ = false;
};

// A sign-in answer of the service.
std::string signInAnswer(const std::string& token, const std::string& id, const std::string& name,
                         const std::string& email, const std::string& expiresAt);

}  // namespace zembra::testing
