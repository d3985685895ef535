#include "script/engine.h"

#include <cstdio>

#include "json/parse.h"
#include "json/write.h"
#include "script/helper_process.h"
#include "script/locate.h"

namespace zembra::script {
namespace {

using Clock = std::chrono::steady_clock;

// How often a running script's clock and memory are looked at.
constexpr std::chrono::milliseconds kWatch{10};

std::string seconds(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(limit.count()) / 1000.0);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20); }

std::string typeOf(const json::Value& message) {
  const json::Value* type = message.find("type");
  return type && type->isString() ? type->asString() : "";
}

}  // namespace

// One job's hold on the helper; waiting for it can be cancelled.
class ScriptEngine::Turn {
 public:
  Turn(ScriptEngine& engine, CancelToken& context) : engine_(engine) {
    CancelHook wake(context, [&] {
      std::lock_guard lock(engine_.mu_);
      engine_.turnFree_.notify_all();
    });
    std::unique_lock lock(engine_.mu_);
    engine_.turnFree_.wait(lock, [&] { return !engine_.busy_ || context.cancelled(); });
    if (context.cancelled()) return;
    engine_.busy_ = true;
    held_ = true;
  }
  ~Turn() {
    if (!held_) return;
    std::lock_guard lock(engine_.mu_);
    engine_.busy_ = false;
    engine_.turnFree_.notify_one();
  }
  bool held() const { return held_; }

 private:
  ScriptEngine& engine_;
  bool held_ = false;
};

ScriptEngine::ScriptEngine(send::Client& client, EngineOptions options)
    : client_(client), options_(std::move(options)) {}

ScriptEngine::~ScriptEngine() = default;

Status ScriptEngine::ensureHelper() {
  if (helper_) return {};
  if (options_.helperPath.empty()) options_.helperPath = TRY(findHelper());
  helper_ = TRY(HelperProcess::start(options_.helperPath, options_.startTimeout));
  return {};
}

Status ScriptEngine::prepare() {
  CancelToken context;
  Turn turn(*this, context);
  return ensureHelper();
}

Result<Outcome> ScriptEngine::run(CancelToken& context, const Job& job) {
  Turn turn(*this, context);
  if (!turn.held()) return codedError(send::kCancelled, "The request was cancelled.");
  auto outcome = drive(context, job);
  // A job that could not run leaves the helper in an unknown state.
  if (!outcome) helper_.reset();
  return outcome;
}

Outcome ScriptEngine::stopped(const Job& job, ScriptError::Kind kind, std::string message) {
  helper_.reset();
  Outcome outcome;
  outcome.error = ScriptError{kind, job.name, std::move(message), 0, 0};
  return outcome;
}

Status ScriptEngine::answerSend(CancelToken& context, const json::Value& message) {
  const json::Value* given = message.find("request");
  auto request = given ? send::requestFromJson(*given) : Result<send::Request>(plainError("no request"));
  // Files on disk go out only from the user's own request, never at a script's word.
  if (request && (request->form || request->file))
    request = plainError("a script's request cannot send files from disk");
  json::Object answer;
  if (!request) {
    answer.emplace_back("error", json::Object{{"code", "invalid"}, {"message", request.error().message}});
  } else if (auto response = client_.Send(context, *request); response) {
    answer.emplace_back("response", send::toJson(std::move(response).value()));
  } else {
    answer.emplace_back("error", json::Object{{"code", response.error().code}, {"message", response.error().message}});
  }
  return helper_->send(json::write(answer));
}

Result<Outcome> ScriptEngine::drive(CancelToken& context, const Job& job) {
  std::string text = json::write(toJson(job));
  // A helper that ended while idle is noticed only once the job is handed
  // over. Until it has said anything about the job nothing of the script
  // reached the outside (a send is asked for in a message), so a fresh helper
  // may take the job once more.
  for (int attempt = 0;; ++attempt) {
    if (auto ready = ensureHelper(); !ready) return wrapError("start the script helper", std::move(ready).error());
    if (auto followed = follow(context, job, text, attempt == 0 ? Retry::IfUnheard : Retry::No)) return *followed;
    helper_.reset();
  }
}

std::optional<Result<Outcome>> ScriptEngine::follow(CancelToken& context, const Job& job, const std::string& text,
                                                    Retry retry) {
  bool heard = false;
  auto brokenOff = [&]() -> std::optional<Result<Outcome>> {
    if (!heard && retry == Retry::IfUnheard) return std::nullopt;
    return stopped(job, ScriptError::Kind::Stopped, "The script stopped unexpectedly.");
  };
  if (!helper_->send(text)) return brokenOff();

  // The script's own running time: time spent on pm.sendRequest does not count.
  std::chrono::nanoseconds used{0};
  while (true) {
    if (context.cancelled()) {
      helper_.reset();
      return codedError(send::kCancelled, "The request was cancelled.");
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(job.timeLimit - used);
    auto began = Clock::now();
    auto message = helper_->receive(std::min(kWatch, std::max(left, std::chrono::milliseconds(0))));
    used += Clock::now() - began;
    if (!message) return brokenOff();
    std::optional<json::Value> parsed;
    if (*message) {
      heard = true;
      auto read = json::parse(**message);
      if (!read) return brokenOff();
      parsed = std::move(read).value();
      if (typeOf(*parsed) == "done") {
        const json::Value* result = parsed->find("outcome");
        auto outcome = result ? outcomeFromJson(*result, job) : Result<Outcome>(plainError("no outcome"));
        if (outcome) return std::move(outcome).value();
        return brokenOff();
      }
    }
    // Still running: at its limits it is stopped, whether it waits or asks for a send.
    if (used >= job.timeLimit) {
      return stopped(job, ScriptError::Kind::TimeLimit,
                     "The script ran longer than " + seconds(job.timeLimit) + " s and was stopped.");
    }
    if (helper_->residentBytes() > options_.memoryLimitBytes) {
      return stopped(
          job, ScriptError::Kind::MemoryLimit,
          "The script used more than " + megabytes(options_.memoryLimitBytes) + " MB of memory and was stopped.");
    }
    if (!parsed) continue;
    if (typeOf(*parsed) != "send" || !answerSend(context, *parsed)) return brokenOff();
  }
}

}  // namespace zembra::script
