// The helper's JavaScript engine: one JavaScriptCore context holding the
// script runtime, with the host functions it calls back into.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "script/frames.h"
#include "script/jsc_values.h"

namespace zembra::script {

class JsRuntime {
 public:
  // Evaluates `runtimeSource`; exchanges with the core go through `channelFd`.
  static Result<std::unique_ptr<JsRuntime>> New(int channelFd, std::string_view runtimeSource);
  ~JsRuntime();
  JsRuntime(const JsRuntime&) = delete;
  JsRuntime& operator=(const JsRuntime&) = delete;

  // Runs one job (its JSON text) to the end; the outcome's JSON text.
  Result<std::string> run(const std::string& job);

  // The runtime's own job for warming the engine up, as JSON text.
  Result<std::string> warmUpJob();

  // The next job from the core; nullopt once the core has closed the channel.
  Result<std::optional<std::string>> nextJob();

  // The socket to the core and what has arrived on it.
  struct Channel {
    int fd;
    FrameReader reader;
  };

 private:
  JsRuntime(int channelFd, ContextPtr context);

  Result<ValuePtr> invoke(const char* method, const char* argument);

  Channel channel_;
  ContextPtr context_;
  ValuePtr runtime_;
};

}  // namespace zembra::script
