// The loopback API the runner's tests run their collections against: log in
// for a token, list and create items with it, a health check that reports a
// failure, a slow report, an echo of the body, and 200 "ok" for any other
// path, so a test can read from the server what was sent and in which order.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "send/test_server.h"

namespace zembra::testing {

inline constexpr const char* kApiPassword = "s3cret-pw";
inline constexpr const char* kApiToken = "tok-42";
inline constexpr std::chrono::milliseconds kSlowAnswer{400};

class TestApi {
 public:
  TestApi() : server_([](const Received& request, Connection& connection) { connection.write(answerTo(request)); }) {}

  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  std::vector<Received> received() const { return server_.received(); }

  // The targets asked for, in order.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& request : server_.received()) out.push_back(request.target);
    return out;
  }

 private:
  static std::string json(int status, std::string_view body) {
    return answer(status, body, {{"Content-Type", "application/json"}});
  }

  static std::string answerTo(const Received& request) {
    auto authorised = [&] {
      auto values = request.values("Authorization");
      return values.size() == 1 && values[0] == std::string("Bearer ") + kApiToken;
    };
    if (request.method == "POST" && request.target == "/login") {
      bool right = request.body.find(std::string(R"("password":")") + kApiPassword + '"') != std::string::npos;
      return right ? json(200, std::string(R"({"token":")") + kApiToken + R"("})") : json(401, R"({"error":"no"})");
    }
    if (request.target == "/items" && !authorised()) return json(401, R"({"error":"no token"})");
    if (request.method == "GET" && request.target == "/items") return json(200, R"([{"id":1},{"id":2}])");
    if (request.method == "POST" && request.target == "/items") return json(201, R"({"id":3})");
    if (request.target == "/check") return json(200, R"({"healthy":false})");
    if (request.target == "/slow") {
      std::this_thread::sleep_for(kSlowAnswer);
      return json(200, R"({"ready":true})");
    }
    if (request.target == "/echo") return answer(200, request.body, {{"Content-Type", "text/plain"}});
    return answer(200, "ok");
  }

  TestServer server_;
};

}  // namespace zembra::testing
