// The collection runner as the window calls it: the same runner script and
// host as `zembra run`, over the page's workspace, with each result posted to
// the page as it completes, and a run that can be paused and stopped.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/app.h"
#include "base/cancel.h"
#include "base/result.h"
#include "bridge/dispatcher.h"
#include "bridge/events.h"
#include "json/value.h"

namespace zembra::run {

class Runs {
 public:
  explicit Runs(App& app) : app_(app) {}
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // Runs a collection, or a folder of it, to its end, or until StopRun or
  // the call is cancelled. Posts "run" with each of the run's events; answers
  // {summary, stopped, changes}. Input that cannot be used (an unknown
  // collection, a data file that is not one) fails with the code "run-refused"
  // before anything is sent.
  Result<json::Value> RunCollection(CancelToken& context, const bridge::Events& events, const json::Value& request);
  // Holds the run with that id before its next request, or lets it go on;
  // false when no such run is going.
  bool PauseRun(const std::string& runId, bool paused);
  // Stops the run with that id, the request under way included; the run
  // still answers with what it did. False when no such run is going.
  bool StopRun(const std::string& runId);

  struct Gate;

 private:
  App& app_;
  std::mutex mu_;  // guards gates_, and each gate's call token while it is listed
  std::map<std::string, std::shared_ptr<Gate>> gates_;
};

// Registers RunCollection, PauseRun and StopRun with the dispatcher.
void bindRuns(Runs& runs, bridge::Dispatcher& dispatcher);

}  // namespace zembra::run
