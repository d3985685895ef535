// Shared pieces of the engine's suites: a client for tests, a suite that
// makes one per test, and a one-line send.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/cancel.h"
#include "send/client.h"

namespace zembra::testing {

inline constexpr const char* kTestAgent = "Zembra/test";

struct TestClientOptions {
  std::string caFile;
  std::map<std::string, std::string> environment;  // the proxy variables the client sees
  std::chrono::milliseconds deadline = std::chrono::minutes(5);
};

inline TestClientOptions trusting(std::string caFile) {
  TestClientOptions options;
  options.caFile = std::move(caFile);
  return options;
}

inline std::unique_ptr<send::Client> testClient(TestClientOptions options = {}) {
  send::ClientOptions settings;
  settings.userAgent = kTestAgent;
  settings.extraCaFile = options.caFile;
  settings.deadline = options.deadline;
  settings.environment = [variables = options.environment](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  auto client = send::Client::New(std::move(settings));
  if (!client) ADD_FAILURE() << client.error().message;
  return client ? std::move(client).value() : nullptr;
}

// A fresh test client for each test of a suite.
class ClientSuite : public ::testing::Test {
 protected:
  void SetUp() override { client_ = testClient(); }
  std::unique_ptr<send::Client> client_;
};

inline Result<send::Response> sendOnce(send::Client& client, const send::Request& request) {
  CancelToken context;
  return client.Send(context, request);
}

inline send::Request get(std::string url) {
  send::Request request;
  request.method = "GET";
  request.url = std::move(url);
  return request;
}

// Names of the phases, in order.
inline std::vector<std::string> phaseNames(const send::Response& response) {
  std::vector<std::string> names;
  for (const auto& phase : response.phases) names.push_back(phase.name);
  return names;
}

}  // namespace zembra::testing
