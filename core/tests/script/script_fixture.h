// Shared pieces of the script suites: an engine on the built helper with a
// test client, a job with a plain request and response, and readers for what
// a script logged.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "script/engine.h"
#include "send/send_support.h"

namespace zembra::testing {

inline script::EngineOptions engineOptions(uint64_t memoryLimitBytes = uint64_t(1) << 30) {
  script::EngineOptions options;
  options.helperPath = ZEMBRA_SCRIPT_HELPER_PATH;
  options.memoryLimitBytes = memoryLimitBytes;
  // The sanitizer build starts the helper much more slowly.
  options.startTimeout = std::chrono::seconds(60);
  return options;
}

inline send::Response jsonResponse(int status, std::string body) {
  send::Response response;
  response.status = status;
  response.headers = {{"content-type", "application/json"}, {"x-trace", "t-1"}};
  response.body = std::move(body);
  response.encoding = "utf-8";
  response.durationMs = 12.5;
  response.sizeBytes = static_cast<int64_t>(response.body.size());
  return response;
}

inline script::Job testJob(std::string source, script::Event event = script::Event::Test) {
  script::Job job;
  job.name = "Get item › Post-response";
  job.source = std::move(source);
  job.event = event;
  job.request.method = "GET";
  job.request.url = "{{base}}/items/1";
  job.info = {"Get item", "req_1", 0, 1};
  if (event == script::Event::Test) job.response = jsonResponse(200, R"({"id":1,"name":"lamp","tags":["a","b"]})");
  return job;
}

class ScriptSuite : public ::testing::Test {
 protected:
  explicit ScriptSuite(uint64_t memoryLimitBytes = uint64_t(1) << 30)
      : client_(testClient()),
        engine_(std::make_unique<script::ScriptEngine>(*client_, engineOptions(memoryLimitBytes))) {}

  script::Outcome run(const script::Job& job) {
    CancelToken context;
    auto outcome = engine_->run(context, job);
    EXPECT_TRUE(outcome.ok()) << outcome.error().message;
    return outcome.ok() ? std::move(outcome).value() : script::Outcome{};
  }

  std::unique_ptr<send::Client> client_;
  std::unique_ptr<script::ScriptEngine> engine_;
};

// The text of a logged value: a string as it is, anything else as its JSON description.
std::string loggedText(const json::Value& described);

// Every console.log line, its values' texts joined by spaces.
std::vector<std::string> logLines(const script::Outcome& outcome);

// The script helpers this test process started.
std::vector<pid_t> helperProcesses();

// A line of /proc/PID/status, such as "Seccomp", without its name.
std::string processStatus(pid_t pid, const std::string& field);

}  // namespace zembra::testing
