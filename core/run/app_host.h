// The run's host over the service object: sends and script jobs go through
// App's own Send and RunScript, the methods the page calls for a single send,
// so a run and a send share one engine, one connection pool and one script
// helper.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "base/cancel.h"
#include "run/js_runner.h"

namespace zembra::run {

class AppRunHost : public RunHost {
 public:
  using Writer = std::function<void(std::string_view reporter, std::string_view text)>;
  AppRunHost(App& app, CancelToken& context, Writer writer)
      : app_(app), context_(context), writer_(std::move(writer)) {}

  std::string send(const std::string& request) override;
  std::string runScript(const std::string& job) override;
  std::string oauth2Token(const std::string& settings) override;
  void write(std::string_view reporter, std::string_view text) override { writer_(reporter, text); }
  bool wait(double ms) override;
  bool proceed() override { return !context_.cancelled(); }

 private:
  App& app_;
  CancelToken& context_;
  Writer writer_;
};

}  // namespace zembra::run
