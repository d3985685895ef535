// The built dev server for a test: started on a data folder of the test's
// with a bridge token, found by the port it prints, and posted bridge calls.
// Only for suites whose target defines ZEMBRA_DEVSERVER_PATH.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "json/parse.h"
#include "support/process.h"

namespace zembra::testing {

// Which of its streams the test reads.
enum class DevServerOutput { kStandardOutput, kBothStreams };

// The command line that runs the dev server on `dataDir`.
inline std::vector<std::string> devServerCommand(const std::filesystem::path& dataDir,
                                                 const std::vector<std::string>& extraArgs = {},
                                                 DevServerOutput output = DevServerOutput::kStandardOutput) {
  std::vector<std::string> argv;
  if (output == DevServerOutput::kBothStreams) argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
  argv.insert(argv.end(), {ZEMBRA_DEVSERVER_PATH, "--port", "0", "--data-dir", dataDir.string()});
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  return argv;
}

// The body of a bridge call of main.App.`method` with `args` (a JSON list).
inline std::string bridgeCall(const std::string& method, const std::string& args, const std::string& id = "1") {
  return R"({"id":")" + id + R"(","method":"main.App.)" + method + R"(","args":)" + args + "}";
}

// The reply as JSON, or as its text when it is not JSON, or "no reply".
inline json::Value replyJson(const httplib::Result& reply) {
  if (!reply) return json::Value("no reply");
  auto parsed = json::parse(reply->body);
  return parsed ? std::move(parsed).value() : json::Value(reply->body);
}

// The data folder is removed when the object goes; the server can be
// stopped and started again on it.
class DevServer {
 public:
  DevServer(std::filesystem::path dataDir, std::string token, std::vector<std::string> extraArgs = {},
            DevServerOutput output = DevServerOutput::kStandardOutput)
      : dataDir_(std::move(dataDir)), token_(std::move(token)), extraArgs_(std::move(extraArgs)), output_(output) {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
  }
  ~DevServer() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
  }
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // A new server process (after stopping any running one), once it says
  // where it listens.
  void start() {
    stop();
    process_ = std::make_unique<ChildProcess>(devServerCommand(dataDir_, extraArgs_, output_),
                                              std::vector<std::string>{"ZEMBRA_DEV_TOKEN=" + token_});
    auto line = process_->readLine();
    ASSERT_TRUE(line.has_value());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)"))) << *line;
    port_ = std::stoi(match[1]);
  }
  void stop() { process_.reset(); }

  const std::filesystem::path& dataDir() const { return dataDir_; }
  const std::string& token() const { return token_; }
  int port() const { return port_; }
  ChildProcess& process() { return *process_; }

  httplib::Client client(time_t readTimeoutSeconds = 10) const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(readTimeoutSeconds, 0);
    return c;
  }

  // Posts `body` to a bridge endpoint ("call", "cancel") with the token.
  httplib::Result post(const std::string& endpoint, const std::string& body, time_t readTimeoutSeconds = 10) const {
    return client(readTimeoutSeconds)
        .Post("/__bridge/" + endpoint, {{"X-Zembra-Token", token_}}, body, "application/json");
  }

 private:
  std::filesystem::path dataDir_;
  std::string token_;
  std::vector<std::string> extraArgs_;
  DevServerOutput output_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace zembra::testing
