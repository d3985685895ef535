// The collection runner in the core: the runner script (web/src/run, the
// send flow, variables, auth and the importer the interface uses) run by
// JavaScriptCore in this process. Its host functions are the core's: each
// send, each script job and each piece of a report goes through `RunHost`,
// and answers at once, so a whole run ends within one call.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::run {

class RunHost {
 public:
  virtual ~RunHost() = default;
  // The bound Send and RunScript: their argument's JSON text in, and
  // {"ok":true,"value":…} or {"ok":false,"error":{"code":…,"message":…}} out.
  virtual std::string send(const std::string& request) = 0;
  virtual std::string runScript(const std::string& job) = 0;
  // The bound OAuth2Token, for the grants that need no browser; answered as above.
  virtual std::string oauth2Token(const std::string& settings) = 0;
  // A piece of the named reporter's text ("cli", "json", "junit").
  virtual void write(std::string_view reporter, std::string_view text) = 0;
  // Waits between requests; false when the run is to stop.
  virtual bool wait(double ms) = 0;
  // Asked before each request; false when the run is to stop.
  virtual bool proceed() = 0;
};

class JsRunner {
 public:
  // Creates the engine and loads the runner script.
  static Result<std::unique_ptr<JsRunner>> New();
  ~JsRunner();
  JsRunner(const JsRunner&) = delete;
  JsRunner& operator=(const JsRunner&) = delete;

  // Runs the request (a run request's JSON text) to its end; the answer's
  // JSON text: {"kind":"done","summary":…,"stopped":…} or
  // {"kind":"refused","message":…} for input that could not be used.
  Result<std::string> run(const std::string& request, RunHost& host);

 private:
  struct State;
  explicit JsRunner(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zembra::run
