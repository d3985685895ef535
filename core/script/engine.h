// The script engine of the core: runs one script job at a time in the script
// helper, a process of its own that is started on first use and kept while it
// stays healthy. A script that runs past its time limit or past the memory cap
// is stopped by killing the helper, which the next job starts afresh; nothing
// a script does can take the core down. pm.sendRequest goes through the
// core's own Client.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/cancel.h"
#include "base/result.h"
#include "script/records.h"
#include "send/client.h"

namespace zembra::script {

class HelperProcess;

struct EngineOptions {
  std::string helperPath;                          // empty: found beside the running program
  uint64_t memoryLimitBytes = uint64_t(1) << 30;   // the helper's resident memory while a script runs
  std::chrono::milliseconds startTimeout{10'000};  // for the helper to get ready
};

class ScriptEngine {
 public:
  ScriptEngine(send::Client& client, EngineOptions options = {});
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs `job`; what went wrong in the script is in the outcome's error. An
  // error means the job could not run: the helper cannot start, or the
  // context was cancelled ("cancelled"). Jobs from several threads take turns.
  Result<Outcome> run(CancelToken& context, const Job& job);

  // Starts the helper now, so that the first script does not wait for it.
  Status prepare();

 private:
  class Turn;
  Status ensureHelper();
  enum class Retry { IfUnheard, No };
  Result<Outcome> drive(CancelToken& context, const Job& job);
  // One hand-over of the job; nothing when the helper ended before it said a
  // word about the job and `retry` allows another try.
  std::optional<Result<Outcome>> follow(CancelToken& context, const Job& job, const std::string& text, Retry retry);
  Outcome stopped(const Job& job, ScriptError::Kind kind, std::string message);
  Status answerSend(CancelToken& context, const json::Value& message);

  send::Client& client_;
  EngineOptions options_;
  std::mutex mu_;
  std::condition_variable turnFree_;
  bool busy_ = false;
  std::unique_ptr<HelperProcess> helper_;  // touched only by the thread whose turn it is
};

}  // namespace zembra::script
